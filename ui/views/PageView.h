#pragma once

#include "ui/views/ViewBase.h"

#include <memory>

namespace qm
{

class GPageHost;
class GPageHostCallback;
class GPageHostFactory;

/// A view whose content is one page host: created hidden in its pane
/// container, no first-show layout. The derived views decide what Load
/// navigates to.
class GPageView : public GViewBase
{
public:
    /// callback: asked by the page host before routing (null for all views
    /// but the settings view).
    GPageView(GCommandCallback* commands, GPageHostFactory& hosts, GPageHostCallback* callback = nullptr);
    ~GPageView() override;

    void OnFirstShow() override;
    QWidget* Create(QWidget* parent) override;

    GPageHost& PageHost() const;

private:
    std::unique_ptr<GPageHost> m_host;
};

/// view::kAbout, in the main pane: the local "about.html".
class GAboutView : public GPageView
{
public:
    GAboutView(GCommandCallback* commands, GPageHostFactory& hosts);
    int GetId() const override;
    int GetPane() const override;
    void Load(const std::vector<std::u16string>& arguments, int32_t number) override;
};

/// view::kEveryday, in the main pane: the remote "charts.html"; arguments are ignored.
class GEverydayView : public GPageView
{
public:
    GEverydayView(GCommandCallback* commands, GPageHostFactory& hosts);
    int GetId() const override;
    int GetPane() const override;
    void Load(const std::vector<std::u16string>& arguments, int32_t number) override;
};

/// view::kList, in the main pane: "list/" + category + ".html", or "subject.html".
class GListView : public GPageView
{
public:
    GListView(GCommandCallback* commands, GPageHostFactory& hosts);
    int GetId() const override;
    int GetPane() const override;
    void Load(const std::vector<std::u16string>& arguments, int32_t number) override;
};

/// view::kNewest, in the main pane: the remote "tuijian.html"; arguments are ignored.
class GNewestView : public GPageView
{
public:
    GNewestView(GCommandCallback* commands, GPageHostFactory& hosts);
    int GetId() const override;
    int GetPane() const override;
    void Load(const std::vector<std::u16string>& arguments, int32_t number) override;
};

/// view::kSearch, in the main pane: the search page for [keyword] and the search type;
/// reloads on every search, even a repeated one.
class GSearchView : public GPageView
{
public:
    GSearchView(GCommandCallback* commands, GPageHostFactory& hosts);
    int GetId() const override;
    int GetPane() const override;
    bool AlwaysReload() const override;
    void Load(const std::vector<std::u16string>& arguments, int32_t number) override;
};

} // namespace qm
