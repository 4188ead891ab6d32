#include "net/ThreadDownload.h"

#include "net/HttpTransfer.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/Thread.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace qm
{

namespace
{

/// The pause after a failure; a cancelled task has nobody left to tell, so
/// its pause ends as soon as the flag is seen.
void PauseAfterFailure(GThreadDownloadCallBackEx* callback)
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(GThreadDownload::kFailurePauseMs);
    while (true)
    {
        if (callback != nullptr && callback->IsCancelled())
            return;
        const auto now = steady_clock::now();
        if (now >= end)
            return;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(end - now, milliseconds(20)));
    }
}

} // namespace

class GThreadDownload::TImpl : public GThreadDownloadCallBackEx
{
public:
    explicit TImpl(GThreadDownloadCallBack* owner) : m_thread(&Routine, this), m_owner(owner) {}

    void OnProgress(uint32_t total, uint32_t done) override
    {
        if (Forwarding())
            m_owner->OnProgress(total, done);
    }
    void OnError(std::u16string text) override
    {
        if (Forwarding())
            m_owner->OnError(std::move(text));
    }
    void OnFinished(bool success, std::u16string path) override
    {
        if (Forwarding())
            m_owner->OnFinished(success, std::move(path));
    }
    bool IsCancelled() override { return m_cancelled.load(std::memory_order_relaxed); }

    static void Routine(void* argument)
    {
        auto* self = static_cast<TImpl*>(argument);
        std::u16string path;
        std::u16string address;
        {
            std::lock_guard lock(self->m_mutex);
            path = self->m_path;
            address = self->m_address;
        }
        DownloadFile(self, address, path);
    }

    bool Forwarding() const { return !m_cancelled.load(std::memory_order_relaxed) && m_owner != nullptr; }

    GThread m_thread;
    GThreadDownloadCallBack* m_owner;
    std::mutex m_mutex; ///< guards path and address against the routine's copy
    std::u16string m_path;
    std::u16string m_address;
    std::atomic<bool> m_cancelled{false};
};

GThreadDownload::GThreadDownload(GThreadDownloadCallBack* owner) : m_impl(std::make_unique<TImpl>(owner)) {}

GThreadDownload::~GThreadDownload()
{
    Stop();
}

bool GThreadDownload::Start(const std::u16string& address, const std::u16string& path)
{
    Stop();
    {
        std::lock_guard lock(m_impl->m_mutex);
        m_impl->m_path = path;
        m_impl->m_address = address;
    }
    return m_impl->m_thread.Start();
}

void GThreadDownload::Cancel()
{
    m_impl->m_cancelled.store(true, std::memory_order_relaxed);
}

void GThreadDownload::Stop()
{
    if (m_impl->m_thread.IsRunning())
    {
        Cancel();
        m_impl->m_thread.Wait();
    }
    // An ended thread is joined too, so the next Start begins from idle.
    m_impl->m_thread.Wait();
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_path.clear();
    m_impl->m_address.clear();
}

bool GThreadDownload::IsRunning() const
{
    return m_impl->m_thread.IsRunning();
}

bool GThreadDownload::DownloadFile(GThreadDownloadCallBackEx* callback, const std::u16string& address,
                                   const std::u16string& path)
{
    // Made afresh and never through a name planted meanwhile; the lock keeps
    // the start-up sweep of another instance off the file.
    const int handle = fs::CreateLockedFile(path);
    if (handle < 0)
        return false;
    const bool success = TransferToFile(handle, address, callback);
    if (!success)
    {
        ::unlink(Utf16ToUtf8(path).c_str());
        ::close(handle);
        PauseAfterFailure(callback);
    }
    // A complete file stays locked until its owner has taken it (checked,
    // renamed or started it) in OnFinished. The lock moves to a read-only
    // descriptor first: a file still open for writing cannot be started as a
    // program (the system refuses with "text file busy").
    int held = handle;
    if (success)
    {
        const int reader = ::open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (reader >= 0 && ::flock(handle, LOCK_SH) == 0 && ::flock(reader, LOCK_SH | LOCK_NB) == 0)
        {
            ::close(handle);
            held = reader;
        }
        else if (reader >= 0)
        {
            ::close(reader);
        }
    }
    if (callback != nullptr)
        callback->OnFinished(success, path);
    if (success)
        ::close(held);
    return success;
}

bool GThreadDownload::DownloadInto(int handle, const std::u16string& address)
{
    if (handle < 0 || ::ftruncate(handle, 0) != 0 || ::lseek(handle, 0, SEEK_SET) != 0)
        return false;
    if (TransferToFile(handle, address, nullptr))
        return true;
    // Whatever arrived of a failed transfer is no answer.
    const bool emptied = ::ftruncate(handle, 0) == 0;
    static_cast<void>(emptied);
    return false;
}

} // namespace qm
