/*
 * The explanation view sits in the side pane and keeps only whether its panel is on or off.
 */
#include "ui/ExplainView.h"

#include "app/CommandCallback.h"

namespace qm
{

GExplainView::GExplainView(GCommandCallback* commands) : GPlainView(commands) {}
int GExplainView::GetId() const
{
    return view::kExplain;
}
int GExplainView::GetPane() const
{
    return pane::kSide;
}

bool GExplainView::SetExplanation(bool show, bool toggle)
{
    // Toggle wins over show: starting from off, (false, true) turns the panel on.
    m_panel = toggle ? !m_panel : show;
    return m_panel;
}

bool GExplainView::ExplanationShown() const
{
    return m_panel;
}

} // namespace qm
