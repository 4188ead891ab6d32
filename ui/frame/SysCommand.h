#pragma once

#include <QEvent>

class QWidget;

namespace qm
{

/// Window commands the title bar asks of the frame window.
namespace syscommand
{
inline constexpr int kMinimize = 0xF020;
inline constexpr int kMaximize = 0xF030;
inline constexpr int kClose = 0xF060;
inline constexpr int kRestore = 0xF120;
} // namespace syscommand

/// A window command posted to the frame window. The frame handles it in its
/// event() override (maximize and restore its own way) and hands the others to
/// CarryOutSysCommand.
class GSysCommandEvent : public QEvent
{
public:
    explicit GSysCommandEvent(int command);
    static QEvent::Type EventType();
    int Command() const { return m_command; }

private:
    int m_command;
};

/// Posts a GSysCommandEvent to `frame`; nothing when frame is null.
void PostSysCommand(QWidget* frame, int command);

/// The default handling of a window command on a top-level window: minimize,
/// maximize, restore (showNormal) or close. False for other commands or a
/// null window.
bool CarryOutSysCommand(QWidget* window, int command);

} // namespace qm
