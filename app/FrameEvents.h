#pragma once

#include "ui/CommandCallback.h"

#include <QEvent>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm
{

/// Messages the frame posts to itself (WM_USER + 1 .. + 3).
namespace message
{
inline constexpr int kCommand = 1025;
inline constexpr int kFullScreen = 1026;
inline constexpr int kStopDownload = 1027;
} // namespace message

/// What PostCommand carries to the window thread: a copy of the caller's
/// arguments and the number (game id, search type or 0). Owned by the posted
/// message and freed by the frame after handling.
struct GCommandRecord
{
    std::vector<std::u16string> arguments;
    int32_t number = 0;
};

/// Event types of the frame's posted requests; the numbers are those of the
/// frame's window messages.
inline constexpr QEvent::Type kCommandEventType = static_cast<QEvent::Type>(message::kCommand);
inline constexpr QEvent::Type kFullScreenEventType = static_cast<QEvent::Type>(message::kFullScreen);
inline constexpr QEvent::Type kStopDownloadEventType = static_cast<QEvent::Type>(message::kStopDownload);

/// A posted command. The event owns the command record; it is freed with the
/// event after handling, or by Qt when the receiver no longer exists.
class GPostedCommandEvent : public QEvent
{
public:
    GPostedCommandEvent(int command, std::unique_ptr<GCommandRecord> record)
        : QEvent(kCommandEventType), m_command(command), m_record(std::move(record))
    {
    }

    int Command() const { return m_command; }
    GCommandRecord& Record() { return *m_record; }

private:
    int m_command;
    std::unique_ptr<GCommandRecord> m_record;
};

} // namespace qm
