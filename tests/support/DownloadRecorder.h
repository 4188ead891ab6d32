#pragma once

#include "net/ThreadDownloadCallBack.h"
#include "platform/FileSystem.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace qm::test
{

/// Records every call a transfer or task makes, from any thread, and answers
/// IsCancelled from a flag the test sets (directly or after a number of
/// progress calls).
class GDownloadRecorder : public GThreadDownloadCallBackEx
{
public:
    using TClock = std::chrono::steady_clock;

    enum class TKind
    {
        Progress,
        Error,
        Finished,
    };

    struct TEvent
    {
        TKind kind;
        uint32_t total = 0;
        uint32_t done = 0;
        std::u16string text; ///< error text, or the path of OnFinished
        bool success = false;
        bool fileExisted = false; ///< at OnFinished: whether the path existed
        TClock::time_point at;
    };

    /// Cancel as soon as this many progress calls have arrived (0: never).
    size_t cancelAtProgress = 0;
    std::atomic<bool> cancelled{false};

    void OnProgress(uint32_t total, uint32_t done) override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back({TKind::Progress, total, done, {}, false, false, TClock::now()});
        if (cancelAtProgress != 0 && CountLocked(TKind::Progress) == cancelAtProgress)
            cancelled = true;
        m_changed.notify_all();
    }
    void OnError(std::u16string text) override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back({TKind::Error, 0, 0, std::move(text), false, false, TClock::now()});
        m_changed.notify_all();
    }
    void OnFinished(bool success, std::u16string path) override
    {
        const bool existed = fs::Exists(path);
        std::lock_guard lock(m_mutex);
        m_events.push_back({TKind::Finished, 0, 0, std::move(path), success, existed, TClock::now()});
        m_changed.notify_all();
    }
    bool IsCancelled() override { return cancelled; }

    std::vector<TEvent> Events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    size_t Count(TKind kind) const
    {
        std::lock_guard lock(m_mutex);
        return CountLocked(kind);
    }
    std::vector<uint32_t> ProgressDone() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<uint32_t> done;
        for (const auto& event : m_events)
            if (event.kind == TKind::Progress)
                done.push_back(event.done);
        return done;
    }
    std::vector<std::u16string> Errors() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::u16string> texts;
        for (const auto& event : m_events)
            if (event.kind == TKind::Error)
                texts.push_back(event.text);
        return texts;
    }
    /// Waits until at least `count` events of that kind arrived.
    bool WaitFor(TKind kind, size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return CountLocked(kind) >= count; });
    }

private:
    size_t CountLocked(TKind kind) const
    {
        size_t count = 0;
        for (const auto& event : m_events)
            count += event.kind == kind ? 1 : 0;
        return count;
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<TEvent> m_events;
};

} // namespace qm::test
