#pragma once

#include "ui/PlainView.h"

namespace qm
{

/// View 6 (side pane): the game's explanation, with a panel the play bar
/// switches on and off.
class GExplainView : public GPlainView
{
public:
    explicit GExplainView(GCommandCallback* commands);
    int GetId() const override;
    int GetPane() const override;

    /// Sets the explanation panel to `show`, or flips it when `toggle`;
    /// returns the new state. The panel starts off.
    bool SetExplanation(bool show, bool toggle);
    bool ExplanationShown() const;

private:
    bool m_panel = false;
};

} // namespace qm
