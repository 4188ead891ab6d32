#include "net/HttpTransfer.h"

#include "platform/Text.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace qm
{

namespace
{

enum class TFailure
{
    None,
    Failed,
    Cancelled,
    WriteFailed,
};

/// The state of one transfer, shared with libcurl's callbacks.
struct TTransfer
{
    CURL* easy = nullptr;
    int file = -1;
    GThreadDownloadCallBackEx* callback = nullptr;
    bool accepted = false; ///< status 200 and a usable length seen
    uint32_t total = 0;
    uint64_t done = 0; ///< bytes received and written
    bool excess = false;
    TFailure failure = TFailure::None;

    bool Cancelled() const { return callback != nullptr && callback->IsCancelled(); }
};

/// Writes everything or reports failure (a full disk, a bad handle).
bool WriteFully(int file, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::write(file, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

/// Accepts the response when its first body byte arrives: by then libcurl
/// knows the status and length of the final response.
bool Accept(TTransfer& transfer)
{
    long status = 0;
    curl_off_t length = -1;
    if (curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        return false;
    // Byte counts are 32-bit: a body of 4 GiB or more cannot be taken.
    if (status != 200 || length <= 0 || length > static_cast<curl_off_t>(UINT32_MAX))
        return false;
    transfer.total = static_cast<uint32_t>(length);
    transfer.accepted = true;
    return true;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    if (!transfer.accepted && !Accept(transfer))
    {
        transfer.failure = TFailure::Failed;
        return 0;
    }
    if (transfer.done + bytes > transfer.total)
    {
        transfer.failure = TFailure::Failed;
        return 0;
    }
    // The cancel flag is polled before every piece of the delivery (a piece
    // ends at every multiple of 4096 bytes of the body); the delivery is then
    // written with one call, and progress reported per completed piece.
    uint64_t position = transfer.done;
    const uint64_t end = transfer.done + bytes;
    do
    {
        if (transfer.Cancelled())
        {
            transfer.failure = TFailure::Cancelled;
            return 0;
        }
        position = (position / kTransferPieceSize + 1) * kTransferPieceSize;
    } while (position < end);

    if (!WriteFully(transfer.file, data, bytes))
    {
        transfer.failure = TFailure::WriteFailed;
        return 0;
    }
    const uint64_t before = transfer.done;
    transfer.done = end;
    if (transfer.callback != nullptr)
    {
        for (uint64_t piece = (before / kTransferPieceSize + 1) * kTransferPieceSize; piece <= end;
             piece += kTransferPieceSize)
            transfer.callback->OnProgress(transfer.total, static_cast<uint32_t>(piece));
        if (end == transfer.total && end % kTransferPieceSize != 0)
            transfer.callback->OnProgress(transfer.total, transfer.total);
    }
    return bytes;
}

/// Called by libcurl while it waits as well as while data flows, so a
/// silent server can be cancelled too.
int OnTick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<TTransfer*>(user);
    if (transfer.Cancelled())
    {
        transfer.failure = TFailure::Cancelled;
        return 1;
    }
    return 0;
}

/// libcurl keeps exactly Content-Length bytes of a longer body and drops the
/// rest when it came in the same read; it says so only in its informational
/// text.
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    if (type == CURLINFO_TEXT && std::string_view(data, size).find("Excess found") != std::string_view::npos)
        static_cast<TTransfer*>(user)->excess = true;
    return 0;
}

/// Bytes of the response that arrived after the announced body and are still
/// waiting on the connection.
bool ExtraBytesWaiting(CURL* easy)
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
        return false;
    char byte = 0;
    return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

bool Configure(CURL* easy, TTransfer& transfer, const std::string& address, const TTransferLimits& limits)
{
    bool ok = true;
    auto set = [&](CURLoption option, auto value)
    { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
    set(CURLOPT_URL, address.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 10L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_BUFFERSIZE, static_cast<long>(kTransferPieceSize));
    set(CURLOPT_USERAGENT, "Quillmoor");
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    set(CURLOPT_WRITEFUNCTION, &OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &OnTick);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));
    set(CURLOPT_DEBUGFUNCTION, &OnDebug);
    set(CURLOPT_DEBUGDATA, static_cast<void*>(&transfer));
    set(CURLOPT_VERBOSE, 1L);
    return ok;
}

/// Whether a failed attempt never reached the server, so another attempt
/// may be made.
bool NoConnectionMade(CURL* easy, CURLcode code, const TTransfer& transfer)
{
    if (code != CURLE_COULDNT_CONNECT && code != CURLE_OPERATION_TIMEDOUT)
        return false;
    long status = 0;
    curl_off_t connected = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
    return status == 0 && connected == 0 && transfer.done == 0 && transfer.failure == TFailure::None;
}

TFailure Run(TTransfer& transfer, const std::string& address, const TTransferLimits& limits,
             TTransferStats* stats)
{
    if (!Configure(transfer.easy, transfer, address, limits))
        return TFailure::Failed;
    for (int attempt = 1;; ++attempt)
    {
        if (transfer.Cancelled())
            return TFailure::Cancelled;
        if (stats != nullptr)
            stats->connectAttempts = attempt;
        const CURLcode code = curl_easy_perform(transfer.easy);
        if (transfer.failure != TFailure::None)
            return transfer.failure;
        if (code == CURLE_OK)
            break;
        if (attempt < limits.connectAttempts && NoConnectionMade(transfer.easy, code, transfer))
            continue;
        return TFailure::Failed;
    }
    // A 200 with Content-Length 0 (or any response without a body) never
    // reached the write callback.
    if (!transfer.accepted || transfer.excess || transfer.done != transfer.total)
        return TFailure::Failed;
    if (ExtraBytesWaiting(transfer.easy))
        return TFailure::Failed;
    return TFailure::None;
}

} // namespace

void InitHttp()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool TransferToFile(int file, const std::u16string& address, GThreadDownloadCallBackEx* callback)
{
    return TransferToFile(file, address, callback, TTransferLimits{});
}

bool TransferToFile(int file, const std::u16string& address, GThreadDownloadCallBackEx* callback,
                    const TTransferLimits& limits, TTransferStats* stats)
{
    InitHttp();
    if (stats != nullptr)
        *stats = TTransferStats{};
    TTransfer transfer;
    transfer.file = file;
    transfer.callback = callback;
    transfer.easy = curl_easy_init();
    TFailure failure = TFailure::Failed;
    if (transfer.easy != nullptr)
    {
        failure = Run(transfer, ToAnsi(address), limits, stats);
        curl_easy_cleanup(transfer.easy);
    }
    if (callback == nullptr)
        return failure == TFailure::None;
    switch (failure)
    {
    case TFailure::None:
        callback->OnProgress(transfer.total, transfer.total);
        return true;
    case TFailure::Cancelled:
        callback->OnError(transfer_text::kCancelled);
        break;
    case TFailure::WriteFailed:
        callback->OnError(transfer_text::kWriteFailed);
        break;
    case TFailure::Failed:
        callback->OnError(transfer_text::kFailed);
        break;
    }
    return false;
}

} // namespace qm
