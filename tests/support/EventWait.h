#pragma once

// Waiting in the widget, frame and web engine tests for what the window
// thread does. Each pass handles what is pending for up to 20 ms and then
// rests 2 ms: the web engine's answers arrive as many small posted tasks, so
// a longer rest between passes (QTest::qWaitFor sleeps 10 ms) makes the web
// engine tests several times slower.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace qm::test
{

/// Runs the event loop until the condition holds or the time is up; true
/// when it holds.
inline bool RunUntil(const std::function<bool()>& condition, int limitMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition())
    {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

} // namespace qm::test
