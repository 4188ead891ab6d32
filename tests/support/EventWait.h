#pragma once

// Waiting in the widget and frame tests for what the window thread does:
// Qt's own bounded wait, which runs the event loop (deferred deletions
// included) until the condition holds.

#include <QtCore/qtestsupport_core.h>
#include <functional>

namespace qm::test
{

/// Runs the event loop until the condition holds or the time is up; true
/// when it holds.
inline bool RunUntil(const std::function<bool()>& condition, int limitMs = 10000)
{
    return QTest::qWaitFor(condition, limitMs);
}

} // namespace qm::test
