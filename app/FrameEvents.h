#pragma once

#include "app/CommandCallback.h"

#include <QEvent>
#include <memory>

namespace qm
{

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
