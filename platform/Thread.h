#pragma once

#include <memory>
#include <optional>

namespace qm
{

/// Runs one routine with one argument on a new native thread. The owner can
/// ask whether the routine still runs, wait for its end, or let go of the
/// thread (it then runs on without the wrapper). The wrapper never stops a
/// routine: cancelling is the business of the routine and its owner.
class GThread
{
public:
    using TRoutine = void (*)(void* argument);

    /// Remembers the routine (may be null: Start then refuses) and its
    /// argument, which is not owned and must outlive the routine. Starts
    /// nothing.
    GThread(TRoutine routine, void* argument);
    /// Lets go of a thread still held (Close); never waits.
    ~GThread();
    GThread(const GThread&) = delete;
    GThread& operator=(const GThread&) = delete;

    /// Starts the routine on a new thread. False when the routine is null or
    /// no thread could be created. IsRunning is already true when this
    /// returns true. A thread still held from an earlier Start is let go of
    /// first (as Close does).
    bool Start();

    /// True from Start until the routine has returned or thrown.
    bool IsRunning() const;

    /// When a thread is held, waits without a time limit for it to end, then
    /// lets go of it (Close). Returns at once when no thread is held. Must not
    /// be called from the routine itself (it then only lets go of the thread).
    void Wait();

    /// Lets go of a held thread without waiting (it runs on detached); the
    /// wrapper is idle afterwards and IsRunning is false.
    void Close();

    /// True while a thread is held (between Start and Wait or Close).
    bool HasThread() const;

    /// The exit code of the most recent thread once its routine has ended:
    /// 0 when it returned, 1 when it threw. Empty before the first start and
    /// while the routine runs.
    std::optional<int> ExitCode() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
