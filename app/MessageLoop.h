#pragma once

#include <memory>

class QEvent;
class QObject;

namespace qm
{

/// Sees every event of the main thread before it is delivered.
class GMessageFilter
{
public:
    virtual ~GMessageFilter() = default;
    /// True consumes the event: it is not delivered.
    virtual bool PreTranslateMessage(QObject* receiver, QEvent* event) = 0;
};

/// The main thread's message loop: the application's event loop with a list
/// of message filters, installed as an application event filter while the
/// loop runs.
class GMessageLoop
{
public:
    GMessageLoop();
    ~GMessageLoop();
    GMessageLoop(const GMessageLoop&) = delete;
    GMessageLoop& operator=(const GMessageLoop&) = delete;

    /// Appends a filter (not owned). Null is ignored.
    void AddMessageFilter(GMessageFilter* filter);
    /// Removes the filter; false when it was not in the list.
    bool RemoveMessageFilter(GMessageFilter* filter);

    /// Offers the event to the filters, the most recently added first; true
    /// as soon as one consumes it.
    bool PreTranslateMessage(QObject* receiver, QEvent* event);

    /// Runs the application's event loop until the quit request; returns its
    /// exit code. Without an application object it returns -1 at once.
    int Run();

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
