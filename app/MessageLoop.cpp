/*
 * Runs the Qt event loop with an application-wide event filter that hands every event to the
 * registered filters before its receiver gets it. Filters are kept in adding order and asked
 * newest first; the first that returns true stops the event. Run installs the forwarding filter
 * only for the duration of exec, so the filters see nothing outside Run.
 */
#include "app/MessageLoop.h"

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <vector>

namespace qm
{

namespace
{

/// Forwards the application's events to the loop's filters.
class GApplicationFilter : public QObject
{
public:
    explicit GApplicationFilter(GMessageLoop& loop) : m_loop(loop) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true here swallows the event for its receiver.
        return m_loop.PreTranslateMessage(watched, event);
    }

private:
    GMessageLoop& m_loop;
};

} // namespace

struct GMessageLoop::TImpl
{
    std::vector<GMessageFilter*> filters;
};

GMessageLoop::GMessageLoop() : m_impl(std::make_unique<TImpl>()) {}

GMessageLoop::~GMessageLoop() = default;

void GMessageLoop::AddMessageFilter(GMessageFilter* filter)
{
    if (filter != nullptr)
    {
        m_impl->filters.push_back(filter);
    }
}

bool GMessageLoop::RemoveMessageFilter(GMessageFilter* filter)
{
    auto& filters = m_impl->filters;
    // Removes only the first match; a filter added twice stays registered once.
    const auto found = std::find(filters.begin(), filters.end(), filter);
    if (found == filters.end())
    {
        return false;
    }
    filters.erase(found);
    return true;
}

bool GMessageLoop::PreTranslateMessage(QObject* receiver, QEvent* event)
{
    // A filter may remove itself while it runs: walk a copy.
    const std::vector<GMessageFilter*> filters = m_impl->filters;
    for (auto it = filters.rbegin(); it != filters.rend(); ++it)
    {
        if ((*it)->PreTranslateMessage(receiver, event))
        {
            return true;
        }
    }
    return false;
}

int GMessageLoop::Run()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
    {
        // No application object: -1, and no filter is installed.
        return -1;
    }
    GApplicationFilter filter(*this);
    application->installEventFilter(&filter);
    const int code = QCoreApplication::exec();
    application->removeEventFilter(&filter);
    return code;
}

} // namespace qm
