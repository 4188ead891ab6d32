#include "ui/web/UserGesture.h"

#include <QChildEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace qm
{

GUserGesture::GUserGesture(QObject* parent) : QObject(parent) {}

void GUserGesture::Watch(QWidget* window)
{
    if (window != nullptr)
        WatchTree(window);
}

void GUserGesture::WatchTree(QObject* object)
{
    object->removeEventFilter(this);
    object->installEventFilter(this);
    for (QObject* child : object->children())
    {
        if (child->isWidgetType())
            WatchTree(child);
    }
}

bool GUserGesture::Available() const
{
    return m_available && m_since.isValid() && m_since.elapsed() <= kLifetimeMs;
}

void GUserGesture::Consume()
{
    m_available = false;
}

bool GUserGesture::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type())
    {
    case QEvent::ChildAdded:
    {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child != nullptr && child->isWidgetType())
            WatchTree(child);
        break;
    }
    case QEvent::KeyPress:
        // A key held down repeats; only pressing it is the user's act.
        if (static_cast<QKeyEvent*>(event)->isAutoRepeat())
            break;
        [[fallthrough]];
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        // Widgets that pass an event on to their parent would count it
        // twice; the newest act simply renews the one gesture.
        m_available = true;
        m_since.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qm
