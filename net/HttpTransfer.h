#pragma once

#include "net/AddressZone.h"
#include "net/ThreadDownloadCallBack.h"

#include <string>

namespace qm
{

/// The texts a failed transfer reports through OnError.
namespace transfer_text
{
inline constexpr char16_t kCancelled[] = u"下载任务已经取消";
inline constexpr char16_t kWriteFailed[] = u"下载文件写入磁盘失败";
inline constexpr char16_t kFailed[] = u"下载文件失败";
} // namespace transfer_text

/// The size of one piece of a body: progress is reported and the cancel flag
/// polled per piece.
inline constexpr uint32_t kTransferPieceSize = 4096;

/// Limits of one transfer. The defaults are the program's; tests shorten them.
struct TTransferLimits
{
    long connectTimeoutMs = 3000; ///< per connection attempt
    int connectAttempts = 3;      ///< attempts in all when no connection could be made
    long stallMs = 60000;         ///< a server that sends nothing for this long fails the transfer
    /// Where a connection's address lies (null: AddressZone); tests place
    /// their loopback servers elsewhere by port.
    TAddressZoneFunction zoneOf = nullptr;
    void* zoneContext = nullptr;
};

/// What a transfer did, for callers that want to look closer (tests).
struct TTransferStats
{
    int connectAttempts = 0;
    bool redirectRefused = false; ///< a redirect led inwards (see EAddressZone) and was not followed
};

/// Prepares the HTTP layer once per process. Call it at start-up before any
/// thread starts; TransferToFile calls it as well.
void InitHttp();

/// Copies the body of one http:// or https:// address into an open, writable
/// file (written from its current position, left open), on the calling
/// thread. Strict: only a final response (after redirects) with status 200
/// and a Content-Length from 1 to 4 GiB - 1 is accepted, nothing is written
/// before that, and the transfer succeeds only when exactly Content-Length
/// bytes arrived (a body that ends early or carries more fails). The request
/// asks the server to close the connection after its answer, and the answer
/// is complete only when it has: bytes after the announced body fail the
/// transfer however late they come (within the stall limit). A redirect is
/// followed only outwards or within its zone (EAddressZone): never from a
/// host elsewhere to this machine or its private network, whatever name
/// leads there.
///
/// With a callback: OnProgress (total, done) after every 4096-byte piece (and
/// the last, shorter one) has been written, then once more (total, total) on
/// success; IsCancelled is polled before every piece and while the server is
/// silent; on failure exactly one OnError with one of the transfer_text
/// texts. OnFinished is not called here. Without a callback the transfer runs
/// the same way, silently, and cannot be cancelled.
bool TransferToFile(int file, const std::u16string& address, GThreadDownloadCallBackEx* callback);

/// The same with explicit limits; stats (may be null) receives what happened.
bool TransferToFile(int file, const std::u16string& address, GThreadDownloadCallBackEx* callback,
                    const TTransferLimits& limits, TTransferStats* stats = nullptr);

} // namespace qm
