#include "app/MainFrame.h"

#include "app/FrameEvents.h"
#include "app/Initialize.h"
#include "app/MessageLoop.h"
#include "games/Reachability.h"
#include "storage/Settings.h"
#include "ui/bars/MainBar.h"
#include "ui/controls/DrawContext.h"
#include "ui/controls/Resources.h"
#include "ui/dialogs/UpdateCheck.h"
#include "ui/frame/BorderBar.h"
#include "ui/frame/EmptyBar.h"
#include "ui/frame/FrameLayout.h"
#include "ui/frame/FramePainter.h"
#include "ui/frame/SplitBar.h"
#include "ui/frame/SysCommand.h"
#include "ui/frame/TitleBar.h"
#include "ui/groups/FrameGroups.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace qm
{

namespace
{

constexpr char16_t kTitle[] = u"Quillmoor――体积小巧，经典游戏一点即玩！";

constexpr unsigned Bit(frame::TEdge edge)
{
    return static_cast<unsigned>(edge);
}

Qt::Edges ToQtEdges(unsigned edges)
{
    Qt::Edges result;
    if ((edges & Bit(frame::TEdge::kLeft)) != 0)
    {
        result |= Qt::LeftEdge;
    }
    if ((edges & Bit(frame::TEdge::kRight)) != 0)
    {
        result |= Qt::RightEdge;
    }
    if ((edges & Bit(frame::TEdge::kTop)) != 0)
    {
        result |= Qt::TopEdge;
    }
    if ((edges & Bit(frame::TEdge::kBottom)) != 0)
    {
        result |= Qt::BottomEdge;
    }
    return result;
}

Qt::CursorShape CursorFor(unsigned edges)
{
    const bool horizontal = (edges & (Bit(frame::TEdge::kLeft) | Bit(frame::TEdge::kRight))) != 0;
    const bool vertical = (edges & (Bit(frame::TEdge::kTop) | Bit(frame::TEdge::kBottom))) != 0;
    if (horizontal && vertical)
    {
        const bool mainDiagonal = edges == (Bit(frame::TEdge::kLeft) | Bit(frame::TEdge::kTop)) ||
                                  edges == (Bit(frame::TEdge::kRight) | Bit(frame::TEdge::kBottom));
        return mainDiagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal)
    {
        return Qt::SizeHorCursor;
    }
    if (vertical)
    {
        return Qt::SizeVerCursor;
    }
    return Qt::ArrowCursor;
}

// Wayland lets no window place itself: the compositor chooses positions, and
// maximised and full-screen windows are states it is asked for. There the
// frame asks for those states and sets only sizes; elsewhere it places its
// window itself, as the frame's own geometry wants.
bool CanPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Puts the window at `rect` where windows can be placed; else brings it back
// to the normal state, or gives it the size of `rect` when it is in it.
void PlaceWindow(QWidget& window, const QRect& rect)
{
    if (CanPlaceWindows())
    {
        window.setGeometry(rect);
        return;
    }
    if (window.isMaximized() || window.isFullScreen())
    {
        // The compositor gives back the size from before; a size set before
        // it has left the state would break the protocol (it ends the
        // connection).
        window.showNormal();
        return;
    }
    window.resize(rect.size());
}

int MainBarHeight()
{
    const QPixmap tab = LoadBitmapResource(resource::kListTab);
    return tab.isNull() ? frame::kFallbackMainBarHeight : LayoutSize(tab).height();
}

} // namespace

struct GMainFrame::TImpl : public GMessageFilter
{
    /// The frame's window; it hands everything to the implementation.
    class TWindow;

    TImpl(GMainFrame& owner, boost::shared_ptr<GMessageLoop> messageLoop,
          boost::shared_ptr<GInitialize> startup, TSetup frameSetup);
    ~TImpl() override;

    // Window creation and layout.
    bool CreateWindow();
    bool CreateChildren();
    QRect ClientRect() const;
    void LayOutClient();
    QRect WorkArea() const;

    // Posted requests and window commands, on the window thread.
    void OnCommand(int command, GCommandRecord& record);
    void OnEnterFullScreen();
    void OnSysCommand(int command);
    void LeaveFullScreen(bool restoreGeometry);
    void Maximize();
    void Restore();
    bool CountsAsMaximized() const;

    bool PreTranslateMessage(QObject* receiver, QEvent* event) override;
    bool IsFrameKey(QWindow* target) const;

    void Post(QEvent* event);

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
    // Window mode: full screen or not, and whether a game was played yet.
    bool fullScreen = false;
    bool noGameYet = true;
    /// The side pane's width when full-screen mode began.
    int rememberedSideWidth = 0;
    // The version check.
    std::unique_ptr<GUpdateCheck> updateCheck;

    TSetup setup;
    bool reachable = false;
    /// The window rectangle to go back to from maximised or full-screen mode.
    std::optional<QRect> restoreGeometry;

    QPointer<TWindow> window;
    /// The window as seen from other threads; guarded so that a post never
    /// races with the window's destruction.
    std::mutex windowLock;
    QWidget* postTarget = nullptr;

    GSplitBar& Split(TSplitter which) { return *splitters[static_cast<std::size_t>(which)]; }
};

class GMainFrame::TImpl::TWindow : public QWidget
{
public:
    explicit TWindow(GMainFrame::TImpl& impl)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_impl(impl)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_QuitOnClose, false);
        // On activation the frame itself takes the focus (not the first edit
        // in it), so the keyword box shows its cue text until clicked.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    bool event(QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == kCommandEventType)
        {
            auto* command = static_cast<GPostedCommandEvent*>(event);
            m_impl.OnCommand(command->Command(), command->Record());
            return true; // the record goes with the event
        }
        if (type == kFullScreenEventType)
        {
            m_impl.OnEnterFullScreen();
            return true;
        }
        if (type == kStopDownloadEventType)
        {
            m_impl.groups->StopDownload();
            return true;
        }
        if (type == GSysCommandEvent::EventType())
        {
            m_impl.OnSysCommand(static_cast<GSysCommandEvent*>(event)->Command());
            return true;
        }
        return QWidget::event(event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        // The frame keeps the focus itself unless the play view is visible:
        // then the game gets it.
        QWidget::focusInEvent(event);
        m_impl.groups->FocusGame();
    }

    void closeEvent(QCloseEvent* event) override
    {
        QWidget::closeEvent(event);
        if (event->isAccepted())
        {
            // The window is gone for the user: end the message loop.
            QCoreApplication::exit(0);
        }
    }

    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        // Sizes that changed while minimised are laid out on the way back.
        if (event->type() == QEvent::WindowStateChange && !isMinimized())
        {
            m_impl.LayOutClient();
        }
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (!isMinimized())
        {
            m_impl.LayOutClient();
        }
        setMask(frame::WindowRegion(width(), height()));
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        GDrawContext dc(painter);
        PaintFrameBorders(dc, rect(), m_impl.ClientRect());
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !Resizable())
        {
            QWidget::mousePressEvent(event);
            return;
        }
        const unsigned edges = frame::HitEdges(event->position().toPoint(), size());
        if (edges == 0)
        {
            QWidget::mousePressEvent(event);
            return;
        }
        // The window manager resizes when it can; otherwise follow the mouse.
        if (windowHandle() != nullptr && windowHandle()->startSystemResize(ToQtEdges(edges)))
        {
            return;
        }
        m_dragEdges = edges;
        m_dragStart = geometry();
        m_dragOrigin = event->globalPosition().toPoint();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_dragEdges != 0)
        {
            const QPoint delta = event->globalPosition().toPoint() - m_dragOrigin;
            setGeometry(frame::ResizeByDrag(m_dragStart, m_dragEdges, delta, minimumSize(), maximumSize()));
            return;
        }
        const unsigned edges = Resizable() ? frame::HitEdges(event->position().toPoint(), size()) : 0;
        setCursor(CursorFor(edges));
        QWidget::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_dragEdges = 0;
        QWidget::mouseReleaseEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // A double click on the top sizing border maximises a window that is
        // not maximised.
        const unsigned edges = frame::HitEdges(event->position().toPoint(), size());
        if (event->button() == Qt::LeftButton && edges == Bit(frame::TEdge::kTop) &&
            !m_impl.CountsAsMaximized())
        {
            PostSysCommand(this, syscommand::kMaximize);
            return;
        }
        QWidget::mouseDoubleClickEvent(event);
    }

    void leaveEvent(QEvent* event) override
    {
        if (m_dragEdges == 0)
        {
            unsetCursor();
        }
        QWidget::leaveEvent(event);
    }

private:
    bool Resizable() const { return !m_impl.CountsAsMaximized(); }

    GMainFrame::TImpl& m_impl;
    unsigned m_dragEdges = 0;
    QRect m_dragStart;
    QPoint m_dragOrigin;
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
    if (loop)
    {
        loop->AddMessageFilter(this);
    }
}

GMainFrame::TImpl::~TImpl()
{
    {
        std::lock_guard<std::mutex> guard(windowLock);
        postTarget = nullptr;
    }
    if (loop)
    {
        loop->RemoveMessageFilter(this);
    }
    // The window goes first, with every child window in it (as when the user
    // closed it); then the objects, in this order.
    delete window.data();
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
    if (!window)
    {
        return QRect();
    }
    return window->rect().adjusted(frame::kBorder, frame::kBorder, -frame::kBorder, -frame::kBorder);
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
    {
        std::lock_guard<std::mutex> guard(windowLock);
        postTarget = created;
    }
    created->setWindowIcon(LoadIconResource(resource::kIcon));
    created->setWindowTitle(QStringLiteral("Torvanelle"));
    created->setMinimumSize(frame::kMinimumWidth, frame::kMinimumHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen())
    {
        const QSize screenSize = screen->size();
        created->setMaximumSize(2 * screenSize.width(), 2 * screenSize.height());
    }
    const QRect workArea = WorkArea();
    if (workArea.isValid())
    {
        created->setGeometry(frame::PlaceInWorkArea(workArea));
    }
    else
    {
        created->resize(frame::kPreferredWidth, frame::kPreferredHeight);
    }
    return CreateChildren();
}

bool GMainFrame::TImpl::CreateChildren()
{
    QWidget* frameWindow = window.data();

    // 1. The window shows itself after the show delay (one second).
    QTimer::singleShot(setup.showDelay, frameWindow,
                       [frameWindow]()
                       {
                           // The frame itself has the focus when it becomes
                           // active, not the first edit inside it.
                           if (frameWindow->focusWidget() == nullptr)
                           {
                               frameWindow->setFocus(Qt::ActiveWindowFocusReason);
                           }
                           frameWindow->show();
                           frameWindow->raise();
                           frameWindow->activateWindow();
                       });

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

void GMainFrame::TImpl::Post(QEvent* event)
{
    std::lock_guard<std::mutex> guard(windowLock);
    if (postTarget == nullptr)
    {
        delete event; // no window: the request is lost with what it carries
        return;
    }
    QCoreApplication::postEvent(postTarget, event);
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

void GMainFrame::TImpl::OnEnterFullScreen()
{
    GSplitBar& columns = Split(TSplitter::kColumns);
    GSplitBar& centre = Split(TSplitter::kCentre);
    // Both remember their positions before either closes: closing the left
    // pane widens the centre and moves its end-aligned bar.
    columns.Collapse(true, true);
    centre.Collapse(true, true);
    rememberedSideWidth = centre.MaxPosition() - centre.Position();
    columns.Collapse(true, false);
    centre.Collapse(true, false);
    groups->SetFullScreen(true);

    if (!window)
    {
        return;
    }
    if (window->isMinimized())
    {
        window->showNormal();
    }
    if (!restoreGeometry)
    {
        restoreGeometry = window->geometry();
    }
    // The columns' rectangle without the left margin and the main bar covers
    // the screen; the rest of the frame lies outside it.
    QWidget* columnsWindow = columns.Window();
    const QRect frameRect = window->geometry();
    QRect cut(columnsWindow->mapTo(window.data(), QPoint(0, 0)) + frameRect.topLeft(), columnsWindow->size());
    cut.adjust(frame::kFullScreenLeftCut, MainBarHeight(), 0, 0);
    QScreen* screen = window->screen();
    const QRect screenRect = screen != nullptr ? screen->geometry() : WorkArea();
    if (CanPlaceWindows())
    {
        window->setGeometry(frame::FullScreenGeometry(frameRect, cut, screenRect));
    }
    else
    {
        window->showFullScreen();
    }
    fullScreen = true;
}

bool GMainFrame::TImpl::CountsAsMaximized() const
{
    if (fullScreen)
    {
        return true;
    }
    const bool flag = titleBar->IsMaximized();
    return window && window->isMinimized() ? !flag : flag;
}

void GMainFrame::TImpl::Maximize()
{
    if (window->isMinimized())
    {
        window->showNormal();
    }
    if (!restoreGeometry)
    {
        restoreGeometry = window->geometry();
    }
    titleBar->SetMaximized(true);
    if (CanPlaceWindows())
    {
        window->setGeometry(frame::MaximizedGeometry(WorkArea()));
    }
    else
    {
        window->showMaximized();
    }
}

void GMainFrame::TImpl::Restore()
{
    if (window->isMinimized())
    {
        window->showNormal();
    }
    if (restoreGeometry)
    {
        PlaceWindow(*window, *restoreGeometry);
        restoreGeometry.reset();
    }
    else if (!CanPlaceWindows() && (window->isMaximized() || window->isFullScreen()))
    {
        window->showNormal();
    }
    titleBar->SetMaximized(false);
}

void GMainFrame::TImpl::OnSysCommand(int command)
{
    if (!window)
    {
        return;
    }
    if (command == syscommand::kMaximize || command == syscommand::kRestore)
    {
        const bool wasFullScreen = fullScreen;
        if (CountsAsMaximized())
        {
            Restore();
        }
        else
        {
            Maximize();
        }
        if (wasFullScreen)
        {
            LeaveFullScreen(false);
        }
        return;
    }
    // Any other command (minimise, close) leaves full-screen mode too. That
    // happens first, while the window can still lay itself out, so it keeps
    // its normal rectangle and panes for when it comes back.
    if (fullScreen)
    {
        LeaveFullScreen(true);
    }
    CarryOutSysCommand(window.data(), command);
}

void GMainFrame::TImpl::LeaveFullScreen(bool restoreGeometryToo)
{
    // The normal window rectangle first, so the panes open at their final
    // size.
    if (restoreGeometryToo && window && restoreGeometry)
    {
        PlaceWindow(*window, *restoreGeometry);
        restoreGeometry.reset();
        titleBar->SetMaximized(false);
    }
    GSplitBar& centre = Split(TSplitter::kCentre);
    Split(TSplitter::kColumns).Collapse(false, false);
    centre.Collapse(false, false);
    // The centre's remembered bar position belongs to the window size of the
    // moment full screen began (maximised, perhaps); the side pane keeps the
    // width it had then.
    const int position = std::max(0, centre.MaxPosition() - rememberedSideWidth);
    if (centre.Position() != position)
    {
        centre.SetPanes(nullptr, nullptr, position, true);
    }
    groups->SetFullScreen(false);
    fullScreen = false;
}

bool GMainFrame::TImpl::IsFrameKey(QWindow* target) const
{
    if (QGuiApplication::modalWindow() != nullptr)
    {
        return false;
    }
    const QWindow* frameWindow = window ? window->windowHandle() : nullptr;
    if (frameWindow == nullptr)
    {
        return false;
    }
    // The frame's own window and native child windows below it; a pop-up
    // (the search type's drop-down list) counts with the window it belongs
    // to. Other top-level windows do not.
    for (const QWindow* at = target; at != nullptr;)
    {
        if (at == frameWindow)
        {
            return true;
        }
        if (at->parent() != nullptr)
        {
            at = at->parent();
        }
        else if (at->type() == Qt::Popup)
        {
            at = at->transientParent();
        }
        else
        {
            at = nullptr;
        }
    }
    return false;
}

bool GMainFrame::TImpl::PreTranslateMessage(QObject* receiver, QEvent* event)
{
    // Keys arrive first at the window that has the focus, then at the focused
    // widget: look at them once, at the window.
    if (event->type() != QEvent::KeyPress || receiver == nullptr || !receiver->isWindowType() || !window)
    {
        return false;
    }
    // Only keys for the frame and the windows inside it: a modal dialog (the
    // replay or update question, the player installation) runs its own loop,
    // and its F1 or Escape are its own.
    if (!IsFrameKey(static_cast<QWindow*>(receiver)))
    {
        return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape && fullScreen)
    {
        OnSysCommand(syscommand::kRestore);
    }
    else if (key == Qt::Key_F1 && settings::FastCloseEnabled())
    {
        QWidget* target = window.data();
        QMetaObject::invokeMethod(
            target, [target]() { target->close(); }, Qt::QueuedConnection);
    }
    return false; // the key still goes to the focused window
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
    auto record = std::make_unique<GCommandRecord>();
    record->arguments = arguments;
    record->number = number;
    m_impl->Post(new GPostedCommandEvent(command, std::move(record)));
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
    m_impl->Post(new QEvent(kFullScreenEventType));
}

void GMainFrame::ShowExplanation(bool show, bool toggle)
{
    const bool shown = m_impl->groups->SetExplanation(show, toggle);
    m_impl->Split(TSplitter::kCentre).ShowSidePane(m_impl->fullScreen ? shown : true);
}

QWidget* GMainFrame::GetFrameWindow()
{
    std::lock_guard<std::mutex> guard(m_impl->windowLock);
    return m_impl->postTarget;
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
    m_impl->Post(new QEvent(kStopDownloadEventType));
}

bool GMainFrame::IsFullScreen() const
{
    return m_impl->fullScreen;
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
