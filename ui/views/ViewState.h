#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm
{

class GCommandCallback;

/// What a view remembers between shows. Qt-free so the show rules can be
/// decided and tested without windows.
struct TViewState
{
    GCommandCallback* commands = nullptr; ///< the frame's command interface (not owned, may be null)
    bool firstShow = true;                ///< set until the first show has laid out and loaded the view
    std::vector<std::u16string> lastArguments;
    int32_t lastNumber = 0;
};

/// What one show of a view has to do after its window is visible.
struct TShowDecision
{
    bool firstShow = false; ///< run the one-time layout before loading
    bool load = false;      ///< load the content with the given arguments and number
};

/// The reload rule of a view being shown with (arguments, number). Updates
/// the state: clears the first-show flag on the first show and remembers the
/// arguments of a changed request. The first show loads without remembering
/// what it loaded; an empty request reloads only a view that always reloads;
/// any other request reloads a view that always reloads, or one whose
/// remembered arguments or number differ.
TShowDecision DecideShow(TViewState& state, bool alwaysReload, const std::vector<std::u16string>& arguments,
                         int32_t number);

/// The three pane slots of the view table: for pane 1 (left), 2 (main) and
/// 3 (side), the 1-based table position of the view shown there (0: none).
class GPaneSlots
{
public:
    /// Stores `position` in the slot of `pane` and returns the position of
    /// the view that must be hidden for it: the old occupant when there was
    /// one, it lies within `tableSize` and it is another view; 0 otherwise
    /// (also for a pane number outside 1..3, whose slot does not exist).
    int Take(int pane, int position, int tableSize);

    /// The position stored for the pane; 0 for none or an unknown pane.
    int At(int pane) const;

private:
    int m_slots[3] = {0, 0, 0};
};

} // namespace qm
