/*
 * Decides from a view's remembered state whether a show lays out and loads it, and records which
 * table position each of the three panes holds. DecideShow changes the state it reads by clearing
 * firstShow, so calling it twice for one show would lose the first-show result.
 */
#include "ui/views/ViewState.h"

namespace qm
{

TShowDecision DecideShow(TViewState& state, bool alwaysReload, const std::vector<std::u16string>& arguments,
                         int32_t number)
{
    TShowDecision decision;
    if (state.firstShow)
    {
        state.firstShow = false;
        decision.firstShow = true;
        decision.load = true;
        return decision;
    }
    if (arguments.empty() && number == 0)
    {
        // Switching back to a group that names this view without input keeps
        // the page it shows.
        decision.load = alwaysReload;
        return decision;
    }
    if (alwaysReload)
    {
        decision.load = true;
        return decision;
    }
    if (arguments == state.lastArguments && number == state.lastNumber)
        return decision;
    state.lastArguments = arguments;
    state.lastNumber = number;
    decision.load = true;
    return decision;
}

int GPaneSlots::Take(int pane, int position, int tableSize)
{
    if (pane < 1 || pane > 3)
        return 0;
    int& slot = m_slots[pane - 1];
    const int old = slot;
    slot = position;
    // Example: if pane 2 holds 5, Take(2, 8, 12) stores 8 and returns 5 to be hidden; a repeat
    // Take(2, 8, 12) returns 0.
    if (old != 0 && old <= tableSize && old != position)
        return old;
    return 0;
}

int GPaneSlots::At(int pane) const
{
    if (pane < 1 || pane > 3)
        return 0;
    return m_slots[pane - 1];
}

} // namespace qm
