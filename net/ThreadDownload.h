#pragma once

#include "net/ThreadDownloadCallBack.h"

#include <memory>
#include <string>

namespace qm
{

/// Fetches one HTTP address into one file on its own worker thread and
/// reports to its owner. Cancelling silences the task at once: after Cancel
/// or Stop the owner hears nothing more, even while the thread finishes. A
/// task serves one transfer; owners make a new task for every file.
class GThreadDownload
{
public:
    /// The owner callback may be null; it is not owned and must outlive the
    /// task.
    explicit GThreadDownload(GThreadDownloadCallBack* owner);
    /// Stop, then release everything.
    ~GThreadDownload();
    GThreadDownload(const GThreadDownload&) = delete;
    GThreadDownload& operator=(const GThreadDownload&) = delete;

    /// Stops a transfer still running, then downloads address into path on
    /// a new thread. The owner hears OnProgress per piece and then either
    /// OnFinished (true, path), or OnError (text) and about two seconds later
    /// OnFinished (false, path) with the file already deleted. A target that
    /// cannot be created ends the task without any call. True when the
    /// thread was started.
    bool Start(const std::u16string& address, const std::u16string& path);

    /// Silences the task and asks the transfer to end; does not wait.
    void Cancel();

    /// When the transfer still runs: cancels it and waits for its thread to
    /// end (the partial file is deleted by then). Returns at once on an idle
    /// or ended task. Never call it from inside one of the owner's callbacks.
    void Stop();

    /// True while the task's thread runs its transfer.
    bool IsRunning() const;

    /// Pause between a failed transfer and its OnFinished (false).
    static constexpr int kFailurePauseMs = 2000;

    /// Downloads on the calling thread: deletes the target, creates it anew
    /// with O_EXCL|O_NOFOLLOW and a lock held until OnFinished has returned
    /// (false without any call when it cannot be created), transfers
    /// (net/HttpTransfer.h), closes; on failure deletes the file and pauses
    /// kFailurePauseMs (cut short once the callback reports cancellation);
    /// then OnFinished (success, path) when a callback is present.
    static bool DownloadFile(GThreadDownloadCallBackEx* callback, const std::u16string& address,
                             const std::u16string& path);

    /// Downloads silently on the calling thread into a file already open
    /// for writing (emptied first), such as a temporary file held since its
    /// creation: the file is never opened again by name. False, with the file
    /// emptied, when the transfer failed.
    static bool DownloadInto(int handle, const std::u16string& address);

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
