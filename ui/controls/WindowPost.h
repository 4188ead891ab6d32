#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <utility>

namespace qm
{

/// Runs `call(window)` later on the window thread, in posting order with
/// everything else posted there; callable from any thread. The call travels
/// to the application object, which lives as long as the program, and carries
/// a guarded copy of `window`: a window that is gone by then, or was never
/// made, receives nothing, and what the call carries is freed with it.
/// `window` itself must not be reassigned while another thread posts.
template <typename TWindow, typename TCall> void PostToWindow(const QPointer<TWindow>& window, TCall&& call)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || window.isNull())
    {
        return;
    }
    QMetaObject::invokeMethod(
        application,
        [target = window, call = std::forward<TCall>(call)]() mutable
        {
            if (TWindow* alive = target.data())
            {
                call(*alive);
            }
        },
        Qt::QueuedConnection);
}

} // namespace qm
