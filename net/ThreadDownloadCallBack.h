#pragma once

#include <cstdint>
#include <string>

namespace qm
{

/// What the owner of a download task hears. Every call runs on the task's
/// worker thread: an owner that touches windows hands the work over to the
/// window thread itself, and never stops, restarts or destroys its task from
/// inside one of these calls.
class GThreadDownloadCallBack
{
public:
    virtual ~GThreadDownloadCallBack() = default;

    /// Content-Length and the bytes received so far.
    virtual void OnProgress(uint32_t total, uint32_t done) = 0;
    /// Why the transfer failed (one of the texts in net/HttpTransfer.h).
    virtual void OnError(std::u16string text) = 0;
    /// The transfer has ended; path is the task's target file (already
    /// deleted when success is false).
    virtual void OnFinished(bool success, std::u16string path) = 0;
};

/// The interface the transfer loop talks to: the owner's operations plus the
/// cancel flag it polls before every piece of the body.
class GThreadDownloadCallBackEx : public GThreadDownloadCallBack
{
public:
    virtual bool IsCancelled() = 0;
};

} // namespace qm
