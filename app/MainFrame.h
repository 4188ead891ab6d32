#pragma once

#include "ui/CommandCallback.h"
#include "ui/dialogs/UpdateCheck.h"

#include <QRect>
#include <boost/shared_ptr.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qm
{

class GBorderBar;
class GFrameGroups;
class GInitialize;
class GMainBar;
class GMessageLoop;
class GSplitBar;
class GTitleBar;

/// The program's only top-level window: a frameless window that paints its
/// own 4-pixel orange border, lays its bars and three panes out with seven
/// splitters, carries out posted commands on the window thread, and filters
/// F1 (close, when "fast_close" allows) and Escape (leave full screen).
class GMainFrame : public GCommandCallback
{
public:
    /// The seven splitters, outermost first.
    enum class TSplitter
    {
        kRoot,
        kBody,
        kMiddle,
        kInner,
        kColumns,
        kCentre,
        kMainColumn,
    };

    /// What the frame is built with besides the loop and the start-up list.
    struct TSetup
    {
        /// Makes the group and view tables; null: tables without groups.
        std::function<std::unique_ptr<GFrameGroups>(GCommandCallback&)> makeGroups;
        /// Whether the catalogue host answers; null: the reachability probe.
        std::function<bool()> probe;
        /// The version check; null: none.
        std::unique_ptr<GUpdateCheck> updateCheck;
        /// The work area; null: the primary screen's.
        std::optional<QRect> workArea;
        /// How long the created window stays hidden before it shows itself
        /// (the pages load meanwhile); tests shorten it.
        std::chrono::milliseconds showDelay{1000};
    };

    GMainFrame(boost::shared_ptr<GMessageLoop> loop, boost::shared_ptr<GInitialize> init);
    GMainFrame(boost::shared_ptr<GMessageLoop> loop, boost::shared_ptr<GInitialize> init, TSetup setup);
    ~GMainFrame() override;
    GMainFrame(const GMainFrame&) = delete;
    GMainFrame& operator=(const GMainFrame&) = delete;

    /// Creates the window, hidden (it shows itself one second later), lays it
    /// out and posts the first command. False when any part of it could not
    /// be created.
    bool Create();

    // The command interface.
    void PostCommand(int command, const std::vector<std::u16string>& arguments, int32_t number) override;
    int SetPaneWindow(int pane, QWidget* window) override;
    void EnterFullScreen() override;
    void ShowExplanation(bool show, bool toggle) override;
    QWidget* GetFrameWindow() override;
    void StartUpdateCheck() override;
    void StopDownload() override;

    /// Window modes.
    bool IsFullScreen() const;
    bool IsMaximized() const;
    /// True until the first download or play command was carried out.
    bool NoGameYet() const;
    /// The probe's answer, taken once when the window was created.
    bool CatalogueReachable() const;

    /// The parts, for tests and for the later views.
    GMainBar& MainBar() const;
    GTitleBar& TitleBar() const;
    GSplitBar& Splitter(TSplitter which) const;
    /// The container of pane 1, 2 or 3; null for any other number.
    GBorderBar* PaneContainer(int pane) const;
    /// The client window (the root splitter's window).
    QWidget* ClientWindow() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
