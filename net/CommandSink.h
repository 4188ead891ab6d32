#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm
{

/// Command numbers: the tab group the frame shows for a posted command.
namespace command
{
inline constexpr int kAbout = 1;
inline constexpr int kConfig = 2;
inline constexpr int kDownload = 3;
inline constexpr int kEveryday = 4;
inline constexpr int kList = 5;
inline constexpr int kLocal = 6;
inline constexpr int kNewest = 7;
inline constexpr int kPlay = 8;
inline constexpr int kSearch = 9;
inline constexpr int kCurrentGame = 10; ///< turned into kDownload or kPlay by the frame
} // namespace command

/// Where the logic sends a command: the link router and the download workflow
/// know only this, never a window. The frame's command interface
/// (ui/CommandCallback.h) extends it; holders keep a plain, possibly null
/// pointer and never own the receiver.
class GCommandSink
{
public:
    virtual ~GCommandSink() = default;

    /// Any thread. Copies the command and carries it out later on the window
    /// thread, in posting order.
    virtual void PostCommand(int command, const std::vector<std::u16string>& arguments, int32_t number) = 0;
};

} // namespace qm
