#pragma once

#include <functional>
#include <memory>

namespace qm::games
{

/// Writes the offline pages on a worker thread of its own, one run at a
/// time, so the window never waits for a large library. A request while a
/// run goes on joins that run instead of starting another; only a request
/// that knows the library changed since (stale) makes one more run follow
/// it, because the run in progress may have listed the library before the
/// change.
class GLocalPagesGenerator
{
public:
    /// Called on the worker thread when the run that answers a request has
    /// ended, with whether it wrote both pages completely.
    using TReady = std::function<void(bool written)>;
    /// The work of one run (empty: a fresh GGenerateHtml's Generate).
    using TGenerate = std::function<bool()>;

    explicit GLocalPagesGenerator(TGenerate generate = {});
    /// Waits for a run in progress (and its callbacks) to end.
    ~GLocalPagesGenerator();
    GLocalPagesGenerator(const GLocalPagesGenerator&) = delete;
    GLocalPagesGenerator& operator=(const GLocalPagesGenerator&) = delete;

    /// Asks for pages that show the library as it is now. Without a run in
    /// progress a run starts; with one, the request joins it, or (stale)
    /// the run after it. `ready` is called once. False when no worker thread
    /// could be started (ready is then called at once, on this thread, with
    /// the result of a run done here).
    bool Request(bool stale, TReady ready);

    /// True from the start of a run until the last run has written its pages
    /// (its callbacks may still be running).
    bool IsRunning() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm::games
