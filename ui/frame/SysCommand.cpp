/*
 * Delivers window commands to the frame as posted Qt events, and gives a top-level window the
 * default handling of a command. Posting queues the command, so it runs later from the frame's
 * event loop rather than inside the caller's handler.
 */
#include "ui/frame/SysCommand.h"

#include <QCoreApplication>
#include <QWidget>

namespace qm
{

GSysCommandEvent::GSysCommandEvent(int command) : QEvent(EventType()), m_command(command) {}

QEvent::Type GSysCommandEvent::EventType()
{
    // Registered on the first call only, so every GSysCommandEvent shares one custom type that the
    // frame's event() can compare against.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostSysCommand(QWidget* frame, int command)
{
    if (frame != nullptr)
    {
        // Qt takes ownership of the posted event and deletes it after delivery.
        QCoreApplication::postEvent(frame, new GSysCommandEvent(command));
    }
}

bool CarryOutSysCommand(QWidget* window, int command)
{
    if (window == nullptr)
    {
        return false;
    }
    switch (command)
    {
    case syscommand::kMinimize:
        window->showMinimized();
        return true;
    case syscommand::kMaximize:
        window->showMaximized();
        return true;
    case syscommand::kRestore:
        window->showNormal();
        return true;
    case syscommand::kClose:
        window->close();
        return true;
    default:
        return false;
    }
}

} // namespace qm
