#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm
{

/// The input one view receives when its group is shown.
struct TViewInput
{
    std::vector<std::u16string> arguments;
    int32_t number = 0;

    bool operator==(const TViewInput&) const = default;
};

/// The inputs of the three views of a group; they start empty with 0.
struct TViewInputs
{
    TViewInput left;
    TViewInput main;
    TViewInput side;
};

/// One state of the whole window: the view of each pane and which of a
/// command's arguments each view receives. A group's number is the command
/// number that selects it.
class GGroupBase
{
public:
    virtual ~GGroupBase() = default;

    virtual int GetId() const = 0;
    virtual int GetLeftView() const = 0;
    virtual int GetSideView() const = 0;
    virtual int GetMainView() const = 0;
    /// Fills the views' inputs from the command's arguments and number; the
    /// base version leaves them empty.
    virtual void DistributeArguments(const std::vector<std::u16string>& arguments, int32_t number,
                                     TViewInputs& inputs) const;
};

} // namespace qm
