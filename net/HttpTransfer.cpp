#include "net/HttpTransfer.h"

#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <string_view>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace qm
{

namespace
{

/// What libcurl reads from the connection at once. Much larger than a piece:
/// a read and a write call per 4 KiB cost more system time than moving the
/// data itself. Pieces are cut from each delivery instead.
constexpr long kReceiveBufferSize = 128 * 1024;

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
    uint64_t done = 0; ///< bytes written
    size_t filled = 0; ///< bytes of the current piece gathered in `piece`
    char piece[kTransferPieceSize];
    long stallMs = 0;
    curl_off_t lastReceived = -1;
    std::chrono::steady_clock::time_point lastArrival;
    bool excess = false;
    TFailure failure = TFailure::None;

    bool Cancelled() const { return callback != nullptr && callback->IsCancelled(); }
};

/// Writes every part or reports failure (a full disk, a bad handle).
bool WriteFully(int file, iovec* parts, int count)
{
    while (count > 0)
    {
        const ssize_t written = ::writev(file, parts, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        auto left = static_cast<size_t>(written);
        while (count > 0 && left >= parts->iov_len)
        {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0)
        {
            parts->iov_base = static_cast<char*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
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

/// The size of the piece that starts at a position of the body.
size_t PieceAt(const TTransfer& transfer, uint64_t start)
{
    return static_cast<size_t>(std::min<uint64_t>(kTransferPieceSize, transfer.total - start));
}

/// Reports every piece between the bytes already reported and `end`, all of
/// them written. A cancel seen between two reports ends the transfer there:
/// nothing after it is reported. False when cancelled.
bool ReportUpTo(TTransfer& transfer, uint64_t end)
{
    if (transfer.callback != nullptr)
    {
        for (uint64_t at = transfer.done; at < end;)
        {
            if (at > transfer.done && transfer.Cancelled())
            {
                transfer.failure = TFailure::Cancelled;
                return false;
            }
            at += PieceAt(transfer, at);
            transfer.callback->OnProgress(transfer.total, static_cast<uint32_t>(std::min(at, end)));
        }
    }
    transfer.done = end;
    return true;
}

/// Takes one delivery of libcurl (any size, not aligned to pieces). The
/// cancel flag is polled as each piece begins. Whole pieces are written
/// straight from the delivery, together with a piece completed from earlier
/// deliveries, in one call; a piece that is not complete yet waits in the
/// transfer's buffer. Progress follows per piece once it is written.
size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    if (!transfer.accepted && !Accept(transfer))
    {
        transfer.failure = TFailure::Failed;
        return 0;
    }
    if (transfer.done + transfer.filled + bytes > transfer.total)
    {
        transfer.failure = TFailure::Failed;
        return 0;
    }
    const char* at = data;
    size_t left = bytes;
    iovec parts[2];
    int partCount = 0;
    uint64_t end = transfer.done; // end of the pieces to write now
    if (transfer.filled > 0)
    {
        const size_t piece = PieceAt(transfer, end);
        const size_t take = std::min(left, piece - transfer.filled);
        std::memcpy(transfer.piece + transfer.filled, at, take);
        transfer.filled += take;
        at += take;
        left -= take;
        if (transfer.filled < piece)
            return bytes;
        parts[partCount++] = {transfer.piece, piece};
        end += piece;
    }
    const char* span = at;
    size_t spanSize = 0;
    while (left > 0)
    {
        if (transfer.Cancelled())
        {
            transfer.failure = TFailure::Cancelled;
            return 0;
        }
        const size_t piece = PieceAt(transfer, end);
        if (left < piece)
            break;
        spanSize += piece;
        end += piece;
        at += piece;
        left -= piece;
    }
    if (spanSize > 0)
        parts[partCount++] = {const_cast<char*>(span), spanSize};
    if (partCount > 0 && !WriteFully(transfer.file, parts, partCount))
    {
        transfer.failure = TFailure::WriteFailed;
        return 0;
    }
    if (!ReportUpTo(transfer, end))
        return 0;
    std::memcpy(transfer.piece, at, left);
    transfer.filled = left;
    return bytes;
}

/// Called by libcurl while it waits as well as while data flows, so a
/// silent server can be cancelled too.
int OnTick(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<TTransfer*>(user);
    if (transfer.Cancelled())
    {
        transfer.failure = TFailure::Cancelled;
        return 1;
    }
    // A server that goes silent (before its answer or in the middle of the
    // body) would otherwise hold the task forever.
    const auto now = std::chrono::steady_clock::now();
    if (received != transfer.lastReceived)
    {
        transfer.lastReceived = received;
        transfer.lastArrival = now;
    }
    else if (now - transfer.lastArrival > std::chrono::milliseconds(transfer.stallMs))
    {
        transfer.failure = TFailure::Failed;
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
    set(CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    set(CURLOPT_USERAGENT, "Quillmoor");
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
        transfer.lastReceived = -1;
        transfer.lastArrival = std::chrono::steady_clock::now();
        const CURLcode code = curl_easy_perform(transfer.easy);
        if (transfer.failure != TFailure::None)
            return transfer.failure;
        // A body cut short still leaves its last bytes in the file.
        if (transfer.filled > 0)
        {
            iovec rest{transfer.piece, std::exchange(transfer.filled, 0)};
            if (!WriteFully(transfer.file, &rest, 1))
                return TFailure::WriteFailed;
            if (!ReportUpTo(transfer, transfer.done + rest.iov_len))
                return transfer.failure;
        }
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
    transfer.stallMs = limits.stallMs;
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
