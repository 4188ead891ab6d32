#include "net/HttpTransfer.h"

#include "platform/Text.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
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
    const TTransferLimits* limits = nullptr;
    TTransferStats* stats = nullptr;
    bool requestSent = false;                          ///< a request went out during this attempt
    EAddressZone lastZone = EAddressZone::ThisMachine; ///< where the latest request went
    long requestLocalPort = -1;                        ///< the connection of the latest request ...
    long requestPeerPort = -1;
    long bodyLocalPort = -1; ///< ... and of the accepted answer
    long bodyPeerPort = -1;
    bool endChecked = false; ///< the end of the accepted answer's connection was looked at

    bool Cancelled() const { return callback != nullptr && callback->IsCancelled(); }

    EAddressZone ZoneOf(const std::string& ip, uint16_t port) const
    {
        if (limits != nullptr && limits->zoneOf != nullptr)
            return limits->zoneOf(ip, port, limits->zoneContext);
        return AddressZone(ip);
    }

    /// A connection or request that would lead a redirect inwards.
    bool Inwards(EAddressZone zone) const
    {
        return requestSent && static_cast<int>(zone) < static_cast<int>(lastZone);
    }

    void RefuseRedirect()
    {
        failure = TFailure::Failed;
        if (stats != nullptr)
            stats->redirectRefused = true;
    }

    bool BodyComplete() const { return accepted && done + filled == total; }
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
    transfer.bodyLocalPort = transfer.requestLocalPort;
    transfer.bodyPeerPort = transfer.requestPeerPort;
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

/// The numeric address and port of a socket address.
bool Numeric(const sockaddr* address, std::string& ip, uint16_t& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
    {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        port = ntohs(v4->sin_port);
        return ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) != nullptr && (ip = text, true);
    }
    if (address->sa_family == AF_INET6)
    {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        port = ntohs(v6->sin6_port);
        return ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text) != nullptr && (ip = text, true);
    }
    return false;
}

/// Every new connection: one that a redirect would lead inwards is never
/// made.
curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address)
{
    auto& transfer = *static_cast<TTransfer*>(user);
    std::string ip;
    uint16_t port = 0;
    if (!Numeric(&address->addr, ip, port) || transfer.Inwards(transfer.ZoneOf(ip, port)))
    {
        transfer.RefuseRedirect();
        return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

/// Every request, on a new or a reused connection, just before it is sent.
int OnPrerequest(void* user, char* primaryIp, char*, int primaryPort, int localPort)
{
    auto& transfer = *static_cast<TTransfer*>(user);
    const EAddressZone zone = transfer.ZoneOf(primaryIp, static_cast<uint16_t>(primaryPort));
    if (transfer.Inwards(zone))
    {
        transfer.RefuseRedirect();
        return CURL_PREREQFUNC_ABORT;
    }
    transfer.requestSent = true;
    transfer.lastZone = zone;
    transfer.requestLocalPort = localPort;
    transfer.requestPeerPort = primaryPort;
    return CURL_PREREQFUNC_OK;
}

/// Waits, after the announced body, for the server to end the connection as
/// the request asked: false when more bytes come first, when the server stays
/// silent for the stall limit without ending it, or when cancelled.
bool AwaitEnd(TTransfer& transfer, curl_socket_t socket)
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(transfer.stallMs);
    while (steady_clock::now() < end)
    {
        if (transfer.Cancelled())
        {
            transfer.failure = TFailure::Cancelled;
            return false;
        }
        pollfd entry{socket, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 50);
        if (ready < 0 && errno != EINTR)
            return true; // the connection is gone: nothing more can come
        if (ready <= 0)
            continue;
        char byte = 0;
        const ssize_t got = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got > 0)
            return false;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return true;
    }
    return false;
}

/// Whether a socket is the connection that carried the accepted answer.
bool CarriedTheBody(const TTransfer& transfer, curl_socket_t socket)
{
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    std::string ip;
    uint16_t localPort = 0;
    uint16_t peerPort = 0;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        !Numeric(reinterpret_cast<sockaddr*>(&local), ip, localPort) || localPort != transfer.bodyLocalPort)
        return false;
    // A connection the server has reset has no peer any more.
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
        return true;
    return Numeric(reinterpret_cast<sockaddr*>(&peer), ip, peerPort) && peerPort == transfer.bodyPeerPort;
}

/// libcurl closes the connection of an answer that said "Connection: close"
/// as soon as the announced body is in: the end is looked for first.
int OnCloseSocket(void* user, curl_socket_t socket)
{
    auto& transfer = *static_cast<TTransfer*>(user);
    if (!transfer.endChecked && transfer.failure == TFailure::None && transfer.BodyComplete() &&
        CarriedTheBody(transfer, socket))
    {
        transfer.endChecked = true;
        if (!AwaitEnd(transfer, socket))
            transfer.excess = true;
    }
    return ::close(socket);
}

bool Configure(CURL* easy, TTransfer& transfer, const std::string& address, const TTransferLimits& limits,
               curl_slist* headers)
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
    // One answer per connection, delimited twice: by its length and by the
    // end of the connection.
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_HTTPHEADER, headers);
    set(CURLOPT_OPENSOCKETFUNCTION, &OnOpenSocket);
    set(CURLOPT_OPENSOCKETDATA, static_cast<void*>(&transfer));
    set(CURLOPT_CLOSESOCKETFUNCTION, &OnCloseSocket);
    set(CURLOPT_CLOSESOCKETDATA, static_cast<void*>(&transfer));
    set(CURLOPT_PREREQFUNCTION, &OnPrerequest);
    set(CURLOPT_PREREQDATA, static_cast<void*>(&transfer));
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

TFailure Attempts(TTransfer& transfer, const TTransferLimits& limits, TTransferStats* stats);

TFailure Run(TTransfer& transfer, const std::string& address, const TTransferLimits& limits,
             TTransferStats* stats)
{
    curl_slist* headers = curl_slist_append(nullptr, "Connection: close");
    const bool configured =
        headers != nullptr && Configure(transfer.easy, transfer, address, limits, headers);
    const TFailure failure = configured ? Attempts(transfer, limits, stats) : TFailure::Failed;
    // The connection (and the close callback's look at its end) goes before
    // the header list it was configured with.
    curl_easy_cleanup(transfer.easy);
    transfer.easy = nullptr;
    curl_slist_free_all(headers);
    return failure;
}

TFailure Attempts(TTransfer& transfer, const TTransferLimits& limits, TTransferStats* stats)
{
    for (int attempt = 1;; ++attempt)
    {
        if (transfer.Cancelled())
            return TFailure::Cancelled;
        if (stats != nullptr)
            stats->connectAttempts = attempt;
        transfer.requestSent = false;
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
    // libcurl keeps a connection whose answer did not say it would close:
    // its end is looked for here.
    if (!transfer.endChecked)
    {
        curl_socket_t socket = CURL_SOCKET_BAD;
        if (curl_easy_getinfo(transfer.easy, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
            socket == CURL_SOCKET_BAD)
            return TFailure::Failed;
        transfer.endChecked = true;
        if (!AwaitEnd(transfer, socket))
            return transfer.failure != TFailure::None ? transfer.failure : TFailure::Failed;
    }
    if (transfer.excess)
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
    transfer.limits = &limits;
    transfer.stats = stats;
    transfer.easy = curl_easy_init();
    TFailure failure = TFailure::Failed;
    if (transfer.easy != nullptr)
        failure = Run(transfer, ToAnsi(address), limits, stats);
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
