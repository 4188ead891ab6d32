#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qm::test
{

/// Stands in for a long piece of work done on a worker thread (writing the
/// offline pages): each Run blocks until the test releases it, so a test can
/// act while a run is in progress. Counts the runs and records the answers
/// given to the callers. Every member may be called from any thread.
class GGatedRuns
{
public:
    /// One answer: the caller's name, the runs begun when it came, and what
    /// it said.
    struct TAnswer
    {
        std::string name;
        int afterRun;
        bool written;
        bool operator==(const TAnswer&) const = default;
    };

    /// The work: counts itself and waits for its release. Always succeeds.
    bool Run()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        ++m_runs;
        m_changed.notify_all();
        m_changed.wait(guard, [this] { return m_released >= m_runs; });
        return true;
    }
    /// Lets one run (the current or the next) end.
    void Release()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_released;
        m_changed.notify_all();
    }
    /// Waits (at most 10 s) until `count` runs have begun.
    bool WaitForRuns(int count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(10), [&] { return m_runs >= count; });
    }
    int Runs()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_runs;
    }

    /// A completion callback that records its answer under the name.
    std::function<void(bool)> Answer(std::string name)
    {
        return [this, name = std::move(name)](bool written)
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_answers.push_back({name, m_runs, written});
            m_changed.notify_all();
        };
    }
    /// Waits (at most 10 s) until `count` answers have come.
    bool WaitForAnswers(size_t count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(10), [&] { return m_answers.size() >= count; });
    }
    std::vector<TAnswer> Answers()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_answers;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_runs = 0;
    int m_released = 0;
    std::vector<TAnswer> m_answers;
};

} // namespace qm::test
