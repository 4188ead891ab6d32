#pragma once

#include "app/MessageLoop.h"

#include <QPointer>
#include <QWidget>

class QWindow;

namespace qm
{

class GWindowModes;

/// The frame's keys, seen in the message loop before any window gets them:
/// Escape leaves full-screen mode, F1 closes the frame when "fast_close"
/// allows. Only keys meant for the frame count; a modal dialog keeps its own.
/// The keys still reach the focused window afterwards.
class GFrameKeys final : public GMessageFilter
{
public:
    explicit GFrameKeys(GWindowModes& modes);

    /// The frame window; no key counts before it is set or after it is gone.
    void SetWindow(QWidget* window);

    bool PreTranslateMessage(QObject* receiver, QEvent* event) override;

    /// Whether a key sent to `target` is meant for `frame`: its own window,
    /// the native windows inside it and the pop-ups that belong to it, while
    /// no modal window is open.
    static bool IsFrameKey(const QWindow* target, const QWindow* frame);

private:
    GWindowModes& m_modes;
    QPointer<QWidget> m_window;
};

} // namespace qm
