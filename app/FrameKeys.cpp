#include "app/FrameKeys.h"

#include "storage/Settings.h"
#include "ui/frame/SysCommand.h"
#include "ui/frame/WindowModes.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace qm
{

GFrameKeys::GFrameKeys(GWindowModes& modes) : m_modes(modes) {}

void GFrameKeys::SetWindow(QWidget* window)
{
    m_window = window;
}

bool GFrameKeys::IsFrameKey(const QWindow* target, const QWindow* frame)
{
    if (QGuiApplication::modalWindow() != nullptr || frame == nullptr)
    {
        return false;
    }
    // The frame's own window and native child windows below it; a pop-up
    // (the search type's drop-down list) counts with the window it belongs
    // to. Other top-level windows do not.
    for (const QWindow* at = target; at != nullptr;)
    {
        if (at == frame)
        {
            return true;
        }
        if (at->parent() != nullptr)
        {
            at = at->parent();
        }
        else if (at->type() == Qt::Popup)
        {
            at = at->transientParent();
        }
        else
        {
            at = nullptr;
        }
    }
    return false;
}

bool GFrameKeys::PreTranslateMessage(QObject* receiver, QEvent* event)
{
    // Keys arrive first at the window that has the focus, then at the focused
    // widget: look at them once, at the window.
    if (event->type() != QEvent::KeyPress || receiver == nullptr || !receiver->isWindowType() || !m_window)
    {
        return false;
    }
    // Only keys for the frame and the windows inside it: a modal dialog (the
    // replay or update question, the player installation) runs its own loop,
    // and its F1 or Escape are its own.
    if (!IsFrameKey(static_cast<QWindow*>(receiver), m_window->windowHandle()))
    {
        return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape && m_modes.IsFullScreen())
    {
        m_modes.OnSysCommand(syscommand::kRestore);
    }
    else if (key == Qt::Key_F1 && settings::FastCloseEnabled())
    {
        QWidget* target = m_window.data();
        QMetaObject::invokeMethod(
            target, [target]() { target->close(); }, Qt::QueuedConnection);
    }
    return false; // the key still goes to the focused window
}

} // namespace qm
