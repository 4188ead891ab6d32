#pragma once

// A stand-in for the command sink the logic posts to (the frame, in the
// program): it records the commands, from any thread, instead of carrying
// them out. The frame's whole interface: tests/support/RecordingCommandCallback.h.

#include "net/CommandSink.h"
#include "platform/Text.h"

#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qm::test
{

/// One posted command.
struct TPostedCommand
{
    int command = 0;
    std::vector<std::u16string> arguments;
    int32_t number = 0;

    bool operator==(const TPostedCommand&) const = default;
};

/// Printed in test failures as {command, ['argument' ...], number}.
inline std::ostream& operator<<(std::ostream& out, const TPostedCommand& posted)
{
    out << "{" << posted.command << ", [";
    for (const std::u16string& argument : posted.arguments)
        out << "'" << Utf16ToUtf8(argument) << "' ";
    return out << "], " << posted.number << "}";
}

/// An interface whose PostCommand records the command.
template <class TInterface> class GCommandRecorder : public TInterface
{
public:
    void PostCommand(int command, const std::vector<std::u16string>& arguments, int32_t number) override
    {
        std::lock_guard guard(m_lock);
        m_posted.push_back({command, arguments, number});
    }

    /// Every command posted since the start or the last Clear, in order.
    std::vector<TPostedCommand> Posted() const
    {
        std::lock_guard guard(m_lock);
        return m_posted;
    }
    /// The command numbers alone.
    std::vector<int> Commands() const
    {
        std::lock_guard guard(m_lock);
        std::vector<int> numbers;
        for (const TPostedCommand& posted : m_posted)
            numbers.push_back(posted.command);
        return numbers;
    }
    /// Forgets what was recorded.
    virtual void Clear()
    {
        std::lock_guard guard(m_lock);
        m_posted.clear();
    }

protected:
    mutable std::mutex m_lock;

private:
    std::vector<TPostedCommand> m_posted;
};

/// The command sink the logic sees (the link router, the game download).
using GRecordingCommandSink = GCommandRecorder<GCommandSink>;

} // namespace qm::test
