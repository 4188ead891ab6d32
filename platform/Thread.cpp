#include "platform/Thread.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace qm
{

namespace
{

/// State of one started thread, shared by the wrapper and the thread itself:
/// the thread may outlive the wrapper (Close, destroy), so it never touches
/// the wrapper.
struct TRun
{
    std::atomic<bool> running{true};
    std::atomic<bool> finished{false};
    std::atomic<int> exitCode{0};
};

void Entry(std::shared_ptr<TRun> run, GThread::TRoutine routine, void* argument)
{
    int code = 0;
    try
    {
        routine(argument);
    }
    catch (...)
    {
        // No exception may leave a worker thread: it would end the process.
        code = 1;
    }
    run->exitCode.store(code, std::memory_order_relaxed);
    run->finished.store(true, std::memory_order_release);
    run->running.store(false, std::memory_order_release);
}

} // namespace

class GThread::TImpl
{
public:
    TImpl(TRoutine routine, void* argument) : m_argument(argument), m_routine(routine) {}

    void* m_argument;
    TRoutine m_routine;
    std::shared_ptr<TRun> m_run; ///< the most recent thread, kept for its exit code
    std::thread m_thread;        ///< joinable while a thread is held
};

GThread::GThread(TRoutine routine, void* argument) : m_impl(std::make_unique<TImpl>(routine, argument)) {}

GThread::~GThread()
{
    Close();
}

bool GThread::Start()
{
    if (!m_impl || m_impl->m_routine == nullptr)
        return false;
    // A thread still held from an earlier start is let go of rather than
    // overwritten (a std::thread would end the process).
    Close();
    auto run = std::make_shared<TRun>();
    try
    {
        m_impl->m_thread = std::thread(Entry, run, m_impl->m_routine, m_impl->m_argument);
    }
    catch (const std::system_error&)
    {
        return false;
    }
    m_impl->m_run = std::move(run);
    return true;
}

bool GThread::IsRunning() const
{
    return m_impl && m_impl->m_thread.joinable() && m_impl->m_run &&
           m_impl->m_run->running.load(std::memory_order_acquire);
}

void GThread::Wait()
{
    if (!m_impl || !m_impl->m_thread.joinable())
        return;
    if (m_impl->m_thread.get_id() == std::this_thread::get_id())
    {
        // Waiting for oneself would never end.
        Close();
        return;
    }
    m_impl->m_thread.join();
}

void GThread::Close()
{
    if (m_impl && m_impl->m_thread.joinable())
        m_impl->m_thread.detach();
}

bool GThread::HasThread() const
{
    return m_impl && m_impl->m_thread.joinable();
}

std::optional<int> GThread::ExitCode() const
{
    if (!m_impl || !m_impl->m_run || !m_impl->m_run->finished.load(std::memory_order_acquire))
        return std::nullopt;
    return m_impl->m_run->exitCode.load(std::memory_order_relaxed);
}

} // namespace qm
