#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace qm
{

/// Whether the user has just acted on a page host's window: a mouse button
/// or a key pressed, or a touch begun, in the window or in any widget inside
/// it (the web engine's own input widget is a child made after the first
/// load). A page's script cannot make these events; the engine keeps the
/// events it makes up for a script inside the page. One gesture answers one
/// request: new windows and hand-overs to the desktop use it up.
class GUserGesture final : public QObject
{
public:
    /// How long a gesture stays usable: as long as the engine's own user
    /// activation, which the page's answer to a click needs to arrive.
    static constexpr int kLifetimeMs = 5000;

    explicit GUserGesture(QObject* parent = nullptr);

    /// Watches the window and every widget it holds now or later.
    void Watch(QWidget* window);

    /// True while a gesture is unused and not older than its lifetime.
    bool Available() const;
    /// Uses the gesture up.
    void Consume();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchTree(QObject* object);

    QElapsedTimer m_since;
    bool m_available = false;
};

} // namespace qm
