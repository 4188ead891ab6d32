#pragma once

#include "ui/PageView.h"

namespace qm
{

/// View 9 (main pane): the offline pages of the library. When the library
/// changed (the local pages stale flag) it regenerates both pages before
/// showing one; otherwise an empty request keeps the page on screen.
class GLocalView : public GPageView
{
public:
    GLocalView(GCommandCallback* commands, GPageHostFactory& hosts);
    int GetId() const override;
    int GetPane() const override;
    bool AlwaysReload() const override;
    void Load(const std::vector<std::u16string>& arguments, int32_t number) override;
};

} // namespace qm
