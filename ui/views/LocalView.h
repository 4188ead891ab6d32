#pragma once

#include "games/LocalPagesGenerator.h"
#include "ui/views/PageView.h"

#include <memory>

namespace qm
{

/// view::kLocal, in the main pane: the offline pages of the library. When the library
/// changed (the local pages stale flag) it has both pages written again on a
/// worker thread and shows the page asked for once they are ready;
/// otherwise an empty request keeps the page on screen. Requests while the
/// pages are being written wait for that run; the last one decides the
/// page shown.
class GLocalView : public GPageView
{
public:
    /// generate: the work of one run (empty: the real generator).
    GLocalView(GCommandCallback* commands, GPageHostFactory& hosts,
               games::GLocalPagesGenerator::TGenerate generate = {});
    /// Waits for a run in progress; its page is not shown any more.
    ~GLocalView() override;
    int GetId() const override;
    int GetPane() const override;
    bool AlwaysReload() const override;
    void Load(const std::vector<std::u16string>& arguments, int32_t number) override;

    /// True while pages are being written for this view.
    bool IsGenerating() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
