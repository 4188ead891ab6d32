#pragma once

#include "ui/views/ViewBase.h"

#include <memory>

namespace qm
{

class GPageHost;
class GPageHostFactory;

/// view::kExplain, in the side pane: the explanation page, and below it a 300-pixel panel
/// with the game's own description that the play bar switches on and off.
class GExplainView : public GViewBase
{
public:
    /// The panel's height when there is room for it.
    static constexpr int kPanelHeight = 300;

    /// Makes its two page hosts (explanation page, description) from `hosts`.
    GExplainView(GCommandCallback* commands, GPageHostFactory& hosts);
    ~GExplainView() override;

    int GetId() const override;
    int GetPane() const override;
    void OnFirstShow() override;
    QWidget* Create(QWidget* parent) override;
    /// Game `number`: the description (or the page that says there is none)
    /// in the panel, opened or closed as the panel flag says; 0 closes the
    /// panel and keeps its page. Then the explanation page.
    void Load(const std::vector<std::u16string>& arguments, int32_t number) override;

    /// Sets the explanation panel to `show`, or flips it when `toggle`;
    /// returns the new state. The panel starts off; while the view is shown
    /// it opens or closes at once.
    bool SetExplanation(bool show, bool toggle);
    bool ExplanationShown() const;

    /// The splitter's bar position: the explanation page's height.
    int PanelPosition() const;
    GPageHost& ExplanationHost() const;
    GPageHost& TextHost() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
