#pragma once

#include "ui/views/ViewBase.h"

#include <memory>

namespace qm
{

class GPageHost;
class GPageHostFactory;
class GSplitBar;

/// A view made of a title page (26 pixels high) above a list page, in a
/// fixed horizontal splitter: the catalogue (left pane) and the charts (side
/// pane). The title loads once; the list loads at every Load.
class GTitledPairView : public GViewBase
{
public:
    /// The height of the title page in pixels.
    static constexpr int kTitleHeight = 26;

    GTitledPairView(GCommandCallback* commands, GPageHostFactory& hosts);
    ~GTitledPairView() override;

    /// The splitter, with the title and list page hosts in it; null if any
    /// of them cannot be created.
    QWidget* Create(QWidget* parent) override;
    /// Title on top, list below, the bar at the title's height.
    void OnFirstShow() override;
    void Load(const std::vector<std::u16string>& arguments, int32_t number) override;

    GPageHost& TitleHost() const;
    GPageHost& ListHost() const;

protected:
    virtual std::u16string TitleAddress() const = 0;
    virtual std::u16string ListAddress(const std::vector<std::u16string>& arguments,
                                       int32_t number) const = 0;

private:
    std::unique_ptr<GSplitBar> m_splitter;
    std::unique_ptr<GPageHost> m_title;
    std::unique_ptr<GPageHost> m_list;
    bool m_firstLoad = true;
};

/// view::kCatalog, in the left pane: "catalog_title.html" above the remote "left.html".
class GCatalogView : public GTitledPairView
{
public:
    GCatalogView(GCommandCallback* commands, GPageHostFactory& hosts);
    int GetId() const override;
    int GetPane() const override;

protected:
    std::u16string TitleAddress() const override;
    std::u16string ListAddress(const std::vector<std::u16string>& arguments, int32_t number) const override;
};

/// view::kHotest, in the side pane: "hotest_title.html" above the charts of the category
/// named before the first underscore of the argument ("bang/N_bang.html").
class GHotestView : public GTitledPairView
{
public:
    GHotestView(GCommandCallback* commands, GPageHostFactory& hosts);
    int GetId() const override;
    int GetPane() const override;

protected:
    std::u16string TitleAddress() const override;
    std::u16string ListAddress(const std::vector<std::u16string>& arguments, int32_t number) const override;
};

} // namespace qm
