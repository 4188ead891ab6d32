#include "app/MainFrame.h"

#include "app/CommandRecord.h"
#include "app/FrameKeys.h"
#include "app/Initialize.h"
#include "app/MessageLoop.h"
#include "games/Reachability.h"
#include "ui/bars/MainBar.h"
#include "ui/controls/Resources.h"
#include "ui/controls/WindowPost.h"
#include "ui/dialogs/UpdateCheck.h"
#include "ui/frame/BorderBar.h"
#include "ui/frame/EmptyBar.h"
#include "ui/frame/FrameLayout.h"
#include "ui/frame/FramelessWindow.h"
#include "ui/frame/SplitBar.h"
#include "ui/frame/SysCommand.h"
#include "ui/frame/TitleBar.h"
#include "ui/frame/WindowModes.h"
#include "ui/groups/FrameGroups.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <array>

namespace qm
{

namespace
{

constexpr char16_t kTitle[] = u"Quillmoor――体积小巧，经典游戏一点即玩！";

} // namespace

struct GMainFrame::TImpl
{
    /// The frame's window; it hands everything to the implementation.
    class TWindow;

    TImpl(GMainFrame& owner, boost::shared_ptr<GMessageLoop> messageLoop,
          boost::shared_ptr<GInitialize> startup, TSetup frameSetup);
    ~TImpl();

    // Window creation and layout.
    bool CreateWindow();
    bool CreateChildren();
    QRect ClientRect() const;
    void LayOutClient();
    QRect WorkArea() const;

    // Posted requests, on the window thread.
    void OnCommand(int command, GCommandRecord& record);

    GMainFrame& self;
    // The frame layout.
    std::array<std::unique_ptr<GSplitBar>, 7> splitters;
    // The bars and the pane containers.
    std::unique_ptr<GMainBar> mainBar;
    std::unique_ptr<GTitleBar> titleBar;
    std::unique_ptr<GEmptyBar> leftBorder;
    std::unique_ptr<GEmptyBar> bottomBar;
    std::unique_ptr<GEmptyBar> rightBorder;
    std::unique_ptr<GBorderBar> leftPane;
    std::unique_ptr<GBorderBar> sidePane;
    std::unique_ptr<GBorderBar> mainPane;
    // The message loop, kept for the frame's whole life.
    boost::shared_ptr<GMessageLoop> loop;
    boost::shared_ptr<GInitialize> init;
    // The group and view tables.
    std::unique_ptr<GFrameGroups> groups;
    // Normal, maximised or full screen.
    std::unique_ptr<GWindowModes> modes;
    // Escape and F1, seen in the message loop.
    std::unique_ptr<GFrameKeys> keys;
    bool noGameYet = true;
    // The version check.
    std::unique_ptr<GUpdateCheck> updateCheck;

    TSetup setup;
    bool reachable = false;

    /// The window; set once on creation, before any worker thread posts to it.
    QPointer<TWindow> window;

    GSplitBar& Split(TSplitter which) { return *splitters[static_cast<std::size_t>(which)]; }
};

class GMainFrame::TImpl::TWindow : public GFramelessWindow
{
public:
    explicit TWindow(GMainFrame::TImpl& impl) : m_impl(impl)
    {
        setAttribute(Qt::WA_QuitOnClose, false);
        // On activation the frame itself takes the focus (not the first edit
        // in it), so the keyword box shows its cue text until clicked.
        setFocusPolicy(Qt::StrongFocus);
    }

    GMainFrame::TImpl& Impl() const { return m_impl; }

protected:
    bool Sizable() const override { return !m_impl.modes->CountsAsMaximized(); }

    bool event(QEvent* event) override
    {
        if (event->type() == GSysCommandEvent::EventType())
        {
            m_impl.modes->OnSysCommand(static_cast<GSysCommandEvent*>(event)->Command());
            return true;
        }
        return GFramelessWindow::event(event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        // The frame keeps the focus itself unless the play view is visible:
        // then the game gets it.
        GFramelessWindow::focusInEvent(event);
        m_impl.groups->FocusGame();
    }

    void closeEvent(QCloseEvent* event) override
    {
        GFramelessWindow::closeEvent(event);
        if (event->isAccepted())
        {
            // The window is gone for the user: end the message loop.
            QCoreApplication::exit(0);
        }
    }

    void changeEvent(QEvent* event) override
    {
        GFramelessWindow::changeEvent(event);
        // Sizes that changed while minimised are laid out on the way back.
        if (event->type() == QEvent::WindowStateChange && !isMinimized())
        {
            m_impl.LayOutClient();
        }
    }

    void resizeEvent(QResizeEvent* event) override
    {
        GFramelessWindow::resizeEvent(event);
        if (!isMinimized())
        {
            m_impl.LayOutClient();
        }
    }

private:
    GMainFrame::TImpl& m_impl;
};

GMainFrame::TImpl::TImpl(GMainFrame& owner, boost::shared_ptr<GMessageLoop> messageLoop,
                         boost::shared_ptr<GInitialize> startup, TSetup frameSetup)
    : self(owner), loop(std::move(messageLoop)), init(std::move(startup)), setup(std::move(frameSetup))
{
    GCommandCallback* callback = &owner;
    splitters = {
        std::make_unique<GSplitBar>(false, callback), // root
        std::make_unique<GSplitBar>(false, callback), // body
        std::make_unique<GSplitBar>(true, callback),  // middle
        std::make_unique<GSplitBar>(true, callback),  // inner
        std::make_unique<GSplitBar>(true, callback),  // columns
        std::make_unique<GSplitBar>(true, callback),  // centre
        std::make_unique<GSplitBar>(false, callback), // main column
    };
    mainBar = std::make_unique<GMainBar>(callback);
    titleBar = std::make_unique<GTitleBar>(callback);
    leftBorder = std::make_unique<GEmptyBar>(callback, false, false);
    bottomBar = std::make_unique<GEmptyBar>(callback, true, false);
    rightBorder = std::make_unique<GEmptyBar>(callback, false, false);
    leftPane = std::make_unique<GBorderBar>(side::kAll);
    sidePane = std::make_unique<GBorderBar>(side::kAll);
    mainPane = std::make_unique<GBorderBar>(side::kLeft | side::kRight | side::kBottom);
    groups = setup.makeGroups ? setup.makeGroups(owner) : MakeEmptyFrameGroups();
    if (!groups)
    {
        groups = MakeEmptyFrameGroups();
    }
    updateCheck = std::move(setup.updateCheck);
    modes = std::make_unique<GWindowModes>(GWindowModes::TParts{
        *titleBar, Split(TSplitter::kColumns), Split(TSplitter::kCentre),
        [this](bool fullScreen) { groups->SetFullScreen(fullScreen); }, [this] { return WorkArea(); }});
    keys = std::make_unique<GFrameKeys>(*modes);
    if (loop)
    {
        loop->AddMessageFilter(keys.get());
    }
}

GMainFrame::TImpl::~TImpl()
{
    if (loop)
    {
        loop->RemoveMessageFilter(keys.get());
    }
    // The window goes first, with every child window in it (as when the user
    // closed it); then the objects, in this order.
    delete window.data();
    keys.reset();
    modes.reset();
    updateCheck.reset();
    groups.reset();
    loop.reset();
    leftPane.reset();
    sidePane.reset();
    mainPane.reset();
    leftBorder.reset();
    bottomBar.reset();
    rightBorder.reset();
    titleBar.reset();
    mainBar.reset();
    for (auto it = splitters.rbegin(); it != splitters.rend(); ++it)
    {
        it->reset();
    }
}

QRect GMainFrame::TImpl::WorkArea() const
{
    if (setup.workArea)
    {
        return *setup.workArea;
    }
    QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QRect GMainFrame::TImpl::ClientRect() const
{
    return window ? window->ClientRect() : QRect();
}

void GMainFrame::TImpl::LayOutClient()
{
    if (QWidget* client = splitters[0]->Window())
    {
        client->setGeometry(ClientRect());
    }
}

bool GMainFrame::TImpl::CreateWindow()
{
    auto* created = new TWindow(*this);
    window = created;
    modes->SetWindow(created);
    keys->SetWindow(created);
    created->setWindowIcon(LoadIconResource(resource::kIcon));
    created->setWindowTitle(QStringLiteral("Torvanelle"));
    created->PlaceInWorkArea(WorkArea());
    return CreateChildren();
}

bool GMainFrame::TImpl::CreateChildren()
{
    QWidget* frameWindow = window.data();

    // 1. The window shows itself after the show delay (one second).
    window->ShowAfter(setup.showDelay);

    // 2. The seven splitters, each in its parent; the root is the client window.
    GSplitBar& root = Split(TSplitter::kRoot);
    GSplitBar& body = Split(TSplitter::kBody);
    GSplitBar& middle = Split(TSplitter::kMiddle);
    GSplitBar& inner = Split(TSplitter::kInner);
    GSplitBar& columns = Split(TSplitter::kColumns);
    GSplitBar& centre = Split(TSplitter::kCentre);
    GSplitBar& mainColumn = Split(TSplitter::kMainColumn);
    if (!root.Create(frameWindow, true, true, true))
    {
        return false;
    }
    LayOutClient();
    if (!body.Create(root.Window(), false, true, true) || !middle.Create(body.Window(), true, true, true) ||
        !inner.Create(middle.Window(), false, true, true) ||
        !columns.Create(inner.Window(), true, false, true) ||
        !centre.Create(columns.Window(), false, false, true) ||
        !mainColumn.Create(centre.Window(), true, true, true))
    {
        return false;
    }

    // 3. The layout table, from the outside in, so that every splitter has
    // its final size when its position is set.
    const QRect client = ClientRect();
    reachable = setup.probe ? setup.probe() : games::IsCatalogueReachable();
    const frame::TSplitterPositions positions =
        frame::ComputeSplitterPositions(client.width(), client.height(), reachable, MainBarHeight());
    root.SetPanes(nullptr, body.Window(), positions.root, true);
    body.SetPanes(middle.Window(), nullptr, positions.body, true);
    middle.SetPanes(nullptr, inner.Window(), positions.middle, true);
    inner.SetPanes(columns.Window(), nullptr, positions.inner, true);
    columns.SetPanes(nullptr, centre.Window(), positions.columns, true);
    centre.SetPanes(mainColumn.Window(), nullptr, positions.centre, true);
    mainColumn.SetPanes(nullptr, nullptr, positions.mainColumn, true);

    // 4. The bars.
    if (!titleBar->Create(root.Window()) || !bottomBar->Create(body.Window()) ||
        !leftBorder->Create(middle.Window()) || !rightBorder->Create(inner.Window()) ||
        !mainBar->Create(mainColumn.Window()))
    {
        return false;
    }
    // 5. The bars into their panes (positions unchanged).
    root.SetPanes(titleBar->Window(), nullptr, -1, true);
    body.SetPanes(nullptr, bottomBar->Window(), -1, true);
    middle.SetPanes(leftBorder->Window(), nullptr, -1, true);
    inner.SetPanes(nullptr, rightBorder->Window(), -1, true);
    mainColumn.SetPanes(mainBar->Window(), nullptr, -1, true);

    // 6. The three pane containers.
    if (!leftPane->Create(columns.Window()) || !sidePane->Create(centre.Window()) ||
        !mainPane->Create(mainColumn.Window()))
    {
        return false;
    }
    // 7. Every view in its pane container.
    if (!groups->CreateViews(leftPane->Window(), mainPane->Window(), sidePane->Window()))
    {
        return false;
    }
    // 8. The containers into their panes.
    columns.SetPanes(leftPane->Window(), nullptr, -1, true);
    centre.SetPanes(nullptr, sidePane->Window(), -1, true);
    mainColumn.SetPanes(nullptr, mainPane->Window(), -1, true);

    // 9. The first group: the newest games, or the local games when the
    // catalogue host does not answer.
    self.PostCommand(reachable ? command::kNewest : command::kLocal, {}, 0);
    return true;
}

void GMainFrame::TImpl::OnCommand(int command, GCommandRecord& record)
{
    if (command == command::kDownload || command == command::kPlay)
    {
        noGameYet = false;
    }
    if (command == command::kCurrentGame)
    {
        command = noGameYet || groups->IsDownloadRunning() ? command::kDownload : command::kPlay;
    }
    if (command == command::kSearch && record.arguments.empty() && record.number == 0)
    {
        GMainBar::TSearchQuery query = mainBar->GetSearchQuery();
        record.arguments.push_back(std::move(query.keyword));
        record.number = query.type;
    }
    groups->ShowGroup(command, record.arguments, record.number);
    mainBar->HighlightTab(command);
}

GMainFrame::GMainFrame(boost::shared_ptr<GMessageLoop> loop, boost::shared_ptr<GInitialize> init)
    : GMainFrame(std::move(loop), std::move(init), TSetup())
{
}

GMainFrame::GMainFrame(boost::shared_ptr<GMessageLoop> loop, boost::shared_ptr<GInitialize> init,
                       TSetup setup)
    : m_impl(std::make_unique<TImpl>(*this, std::move(loop), std::move(init), std::move(setup)))
{
}

GMainFrame::~GMainFrame() = default;

bool GMainFrame::Create()
{
    if (m_impl->window)
    {
        return false;
    }
    if (!m_impl->CreateWindow())
    {
        return false;
    }
    m_impl->window->setWindowTitle(QString::fromStdU16String(kTitle));
    StartUpdateCheck();
    return true;
}

void GMainFrame::PostCommand(int command, const std::vector<std::u16string>& arguments, int32_t number)
{
    // The record is a copy of the caller's arguments; it goes with the call.
    PostToWindow(m_impl->window,
                 [command, record = GCommandRecord{arguments, number}](TImpl::TWindow& window) mutable
                 { window.Impl().OnCommand(command, record); });
}

int GMainFrame::SetPaneWindow(int pane, QWidget* window)
{
    GBorderBar* container = PaneContainer(pane);
    if (container == nullptr)
    {
        return 0;
    }
    container->SetChild(window);
    return 1;
}

void GMainFrame::EnterFullScreen()
{
    PostToWindow(m_impl->window, [](TImpl::TWindow& window) { window.Impl().modes->EnterFullScreen(); });
}

void GMainFrame::ShowExplanation(bool show, bool toggle)
{
    const bool shown = m_impl->groups->SetExplanation(show, toggle);
    m_impl->Split(TSplitter::kCentre).ShowSidePane(m_impl->modes->IsFullScreen() ? shown : true);
}

QWidget* GMainFrame::GetFrameWindow()
{
    return m_impl->window.data();
}

void GMainFrame::StartUpdateCheck()
{
    if (m_impl->updateCheck && m_impl->window)
    {
        m_impl->updateCheck->Start(m_impl->window.data());
    }
}

void GMainFrame::StopDownload()
{
    PostToWindow(m_impl->window, [](TImpl::TWindow& window) { window.Impl().groups->StopDownload(); });
}

bool GMainFrame::IsFullScreen() const
{
    return m_impl->modes->IsFullScreen();
}

bool GMainFrame::IsMaximized() const
{
    return m_impl->titleBar->IsMaximized();
}

bool GMainFrame::NoGameYet() const
{
    return m_impl->noGameYet;
}

bool GMainFrame::CatalogueReachable() const
{
    return m_impl->reachable;
}

GMainBar& GMainFrame::MainBar() const
{
    return *m_impl->mainBar;
}

GTitleBar& GMainFrame::TitleBar() const
{
    return *m_impl->titleBar;
}

GSplitBar& GMainFrame::Splitter(TSplitter which) const
{
    return m_impl->Split(which);
}

GBorderBar* GMainFrame::PaneContainer(int pane) const
{
    switch (pane)
    {
    case pane::kLeft:
        return m_impl->leftPane.get();
    case pane::kMain:
        return m_impl->mainPane.get();
    case pane::kSide:
        return m_impl->sidePane.get();
    default:
        return nullptr;
    }
}

QWidget* GMainFrame::ClientWindow() const
{
    return m_impl->splitters[0]->Window();
}

} // namespace qm
