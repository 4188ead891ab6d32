/*
 * Drives GMainFrame inside a Qt test application. Each frame is built with a recording
 * command-group factory, a fixed reachability probe, a 1280x1024 work area and a short show delay.
 * The tests post commands, system commands, keys and mouse events. They then check window
 * geometry, pane widths, splitter positions, the highlighted tab and what the recording groups
 * logged. SetUp points the storage root at a temporary folder, so settings such as config/play.ini
 * come from the test. Drain and RunUntil run the event loop so that queued work is handled before
 * each check.
 */
#include "app/MainFrame.h"

#include "app/Initialize.h"
#include "app/MessageLoop.h"
#include "storage/StorageLayout.h"
#include "tests/support/FrameTestSupport.h"
#include "tests/support/TempFolder.h"
#include "ui/bars/MainBar.h"
#include "ui/bars/SearchComboBox.h"
#include "ui/bars/SearchEdit.h"
#include "ui/controls/BitmapButton.h"
#include "ui/controls/DrawContext.h"
#include "ui/controls/MessageBoxes.h"
#include "ui/dialogs/FlashInstallDialog.h"
#include "ui/frame/BorderBar.h"
#include "ui/frame/FrameLayout.h"
#include "ui/frame/SplitBar.h"
#include "ui/frame/SysCommand.h"
#include "ui/frame/TitleBar.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace
{

using qm::GMainFrame;
using qm::test::Drain;
using qm::test::RunUntil;
using TSplitter = GMainFrame::TSplitter;

const QRect kWorkArea(0, 0, 1280, 1024);
// The normal placement, centred in kWorkArea: (1280-970)/2 = 155 and (1024-630)/2 = 197.
const QRect kPlaced(155, 197, 970, 630);
// Short, so the frame tests need not wait the program's second for each window.
constexpr std::chrono::milliseconds kTestShowDelay{50};

class MainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qm::test::FrameApplication();
        // Set before any frame exists, so every frame reads its settings below m_root.
        qm::storage::SetRootFolderForTest(m_root.Path16());
    }

    void TearDown() override
    {
        // The frame goes first and the drain delivers whatever it left queued. Only then is the
        // root forgotten, so nothing run during destruction sees the environment's root.
        m_frame.reset();
        Drain();
        qm::storage::SetRootFolderForTest(std::nullopt);
    }

    /// Makes and creates a frame; the first command it posts is handled. The
    /// window shows itself after kTestShowDelay unless a delay is given.
    bool MakeFrame(bool reachable = true, std::chrono::milliseconds showDelay = kTestShowDelay)
    {
        GMainFrame::TSetup setup;
        setup.showDelay = showDelay;
        // Every frame records into m_groups; the callback handed to the factory is not used.
        setup.makeGroups = [this](qm::GCommandCallback&)
        { return std::make_unique<qm::test::GRecordingGroups>(m_groups); };
        // The probe's answer decides the first command and the initial pane layout, as
        // LayoutAndFirstGroupFollowTheProbe shows.
        setup.probe = [reachable]() { return reachable; };
        setup.workArea = kWorkArea;
        m_frame = std::make_unique<GMainFrame>(m_loop, m_init, std::move(setup));
        const bool created = m_frame->Create();
        // Drained so the frame's first posted command has been handled when MakeFrame returns.
        Drain();
        return created;
    }

    QWidget* Window() { return m_frame->GetFrameWindow(); }

    int Position(TSplitter which) { return m_frame->Splitter(which).Position(); }

    std::vector<int> ShownCommands() const
    {
        std::vector<int> commands;
        for (const auto& shown : m_groups.shown)
        {
            commands.push_back(shown.command);
        }
        return commands;
    }

    void SysCommand(int command)
    {
        qm::PostSysCommand(Window(), command);
        Drain();
    }

    // Goes straight to the loop's PreTranslateMessage; true means the loop consumed the key, false
    // that it would still be delivered.
    bool Key(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        return m_loop->PreTranslateMessage(Window()->windowHandle(), &press);
    }

    void ShowNow()
    {
        // The window shows itself only after the show delay, so this waits for it.
        ASSERT_TRUE(RunUntil([this] { return Window()->isVisible(); }));
    }

    int HighlightedTab() const
    {
        int highlighted = -1;
        for (int i = 0; i < qm::GMainBar::kTabCount; ++i)
        {
            if (m_frame->MainBar().Tab(i).State() == 1)
            {
                // More than one highlighted tab fails the test; the result is -1 when none is
                // highlighted.
                EXPECT_EQ(highlighted, -1) << "two tabs highlighted";
                highlighted = i;
            }
        }
        return highlighted;
    }

    qm::test::GTempFolder m_root;
    qm::test::TGroupLog m_groups;
    // The loop and the initializer are shared with the frame; m_frame is declared after them, so
    // it is destroyed before them.
    boost::shared_ptr<qm::GMessageLoop> m_loop{new qm::GMessageLoop()};
    boost::shared_ptr<qm::GInitialize> m_init{new qm::GInitialize()};
    std::unique_ptr<GMainFrame> m_frame;
};

TEST_F(MainFrameTest, CreatesAHiddenWindowThatShowsItselfAfterOneSecond)
{
    // The program's own delay, not the tests' short one.
    const std::chrono::milliseconds programDelay = GMainFrame::TSetup{}.showDelay;
    // The default TSetup shows the window one second after creation; only this test waits that
    // long.
    EXPECT_EQ(programDelay, std::chrono::seconds(1));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(MakeFrame(true, programDelay));
    QWidget* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Quillmoor――体积小巧，经典游戏一点即玩！"));
    EXPECT_EQ(window->geometry(), kPlaced);
    // A 4-pixel border on each side: 970 - 8 = 962 and 630 - 8 = 622.
    EXPECT_EQ(m_frame->ClientWindow()->geometry(), QRect(4, 4, 962, 622));
    EXPECT_EQ(window->minimumSize(), QSize(500, 500));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(window->maximumSize(), QSize(2 * screen.width(), 2 * screen.height()));
    ASSERT_TRUE(RunUntil([window] { return window->isVisible(); }));
    // 950 rather than 1000 leaves room for timer slack.
    EXPECT_GE(timer.elapsed(), 950);
    // Showing the window keeps its placement.
    EXPECT_EQ(window->geometry(), kPlaced);
}

TEST_F(MainFrameTest, LayoutAndFirstGroupFollowTheProbe)
{
    struct TCase
    {
        bool reachable;
        int firstCommand;
        int left;
        int main;
        int side;
    };
    // In both cases the three pane widths add up to 932: 166 + 590 + 176 when the catalogue is
    // reachable, and the main pane alone when it is not.
    const TCase cases[] = {{true, 7, 166, 590, 176}, {false, 6, 0, 932, 0}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.reachable);
        m_groups = {};
        ASSERT_TRUE(MakeFrame(c.reachable));
        EXPECT_EQ(m_frame->CatalogueReachable(), c.reachable);
        EXPECT_EQ(ShownCommands(), std::vector<int>{c.firstCommand});
        EXPECT_EQ(m_groups.createViews, 1);
        // The groups' panes 0 to 2 go into pane containers 1 to 3.
        EXPECT_EQ(m_groups.panes[0], m_frame->PaneContainer(1)->Window());
        EXPECT_EQ(m_groups.panes[1], m_frame->PaneContainer(2)->Window());
        EXPECT_EQ(m_groups.panes[2], m_frame->PaneContainer(3)->Window());
        // Checked once hidden and once shown, so the layout must not change when the window
        // appears.
        for (bool shown : {false, true})
        {
            if (shown)
            {
                ShowNow();
            }
            EXPECT_EQ(m_frame->PaneContainer(1)->Window()->width(), c.left);
            EXPECT_EQ(m_frame->PaneContainer(2)->Window()->width(), c.main);
            EXPECT_EQ(m_frame->PaneContainer(3)->Window()->width(), c.side);
            // Title bar 35, main bar 27, bottom bar 30.
            EXPECT_EQ(m_frame->TitleBar().Window()->height(), 35);
            EXPECT_EQ(m_frame->MainBar().Window()->height(), 27);
            EXPECT_EQ(m_frame->MainBar().Window()->width(), c.main);
            // 622 - 35 - 30 - 27 = 530.
            EXPECT_EQ(m_frame->PaneContainer(2)->Window()->height(), 622 - 35 - 30 - 27);
            const QPoint mainPane = m_frame->PaneContainer(2)->Window()->mapTo(Window(), QPoint(0, 0));
            // The main pane starts below the 4-pixel border, the 35-pixel title bar and the
            // 27-pixel main bar: 66.
            EXPECT_EQ(mainPane.y(), 4 + 35 + 27);
        }
        // The highlighted tab follows the first command (no tab for 7).
        EXPECT_EQ(HighlightedTab(), c.reachable ? -1 : 2);
    }
}

TEST_F(MainFrameTest, CommandsFromAWorkerThreadRunOnTheWindowThreadInPostingOrder)
{
    ASSERT_TRUE(MakeFrame());
    // Drops the frame's first command so that only the worker's commands are counted.
    m_groups.shown.clear();
    std::thread worker(
        [this]
        {
            for (int i = 0; i < 40; ++i)
            {
                std::vector<std::u16string> arguments = {u"game" +
                                                         std::u16string(1, char16_t(u'A' + i % 26))};
                m_frame->PostCommand(1 + i % 8, arguments, i);
                // Changing the vector after posting must not change what is shown, as the later
                // argument check requires.
                arguments.assign(1, u"changed after posting");
            }
            // Posted after all 40 commands, so once it is handled every command before it has been
            // handled too.
            m_frame->StopDownload();
        });
    worker.join();
    ASSERT_TRUE(RunUntil([this] { return m_groups.stopDownload == 1; }));
    ASSERT_EQ(m_groups.shown.size(), 40u);
    for (int i = 0; i < 40; ++i)
    {
        const auto& shown = m_groups.shown[static_cast<std::size_t>(i)];
        EXPECT_EQ(shown.command, 1 + i % 8);
        EXPECT_EQ(shown.number, i);
        EXPECT_EQ(shown.arguments,
                  std::vector<std::u16string>{u"game" + std::u16string(1, char16_t(u'A' + i % 26))});
        // Every command ran on this thread, the one that owns the window, although a worker posted
        // it.
        EXPECT_EQ(shown.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(m_groups.stopThread, std::this_thread::get_id());
}

TEST_F(MainFrameTest, CurrentGameCommandOpensDownloadOrPlay)
{
    struct TCase
    {
        const char* name;
        std::vector<int> posted;
        bool downloadRunning;
        std::vector<int> shown;
    };
    // Command 10 shows as 8 only when a 3 or an 8 came before it and no download is running;
    // otherwise it shows as 3. Commands 5 and 1 leave that state as it was.
    const TCase cases[] = {
        {"before any game", {10, 10}, false, {3, 3}},
        {"after a play", {8, 10}, false, {8, 8}},
        {"after a finished download", {3, 10}, false, {3, 8}},
        {"while a download runs", {8, 10}, true, {8, 3}},
        {"other commands keep the flag", {5, 1, 10}, false, {5, 1, 3}},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_groups = {};
        ASSERT_TRUE(MakeFrame());
        m_groups.shown.clear();
        // Set before posting, so command 10 sees it when it is handled.
        m_groups.downloadRunning = c.downloadRunning;
        EXPECT_TRUE(m_frame->NoGameYet());
        for (int command : c.posted)
        {
            m_frame->PostCommand(command, {}, 0);
        }
        Drain();
        EXPECT_EQ(ShownCommands(), c.shown);
        EXPECT_EQ(HighlightedTab(), 1); // the current-game tab for 3 and 8
    }
}

TEST_F(MainFrameTest, SearchWithoutArgumentsReadsTheMainBar)
{
    ASSERT_TRUE(MakeFrame());
    QLineEdit* keyword = m_frame->MainBar().KeywordBox().Window();
    QComboBox* types = m_frame->MainBar().SearchTypeList().Window();
    struct TCase
    {
        QString text;
        int type;
        std::vector<std::u16string> arguments;
        int32_t number;
        std::vector<std::u16string> shownArguments;
        int32_t shownNumber;
    };
    // Command 9 with no arguments and number 0 takes the keyword text and the type index from the
    // main bar: "泡泡龙" with type 4 becomes arguments {"泡泡龙"} and number 4. A non-empty list, even
    // {""}, or a non-zero number is kept as posted.
    const TCase cases[] = {
        {"泡泡龙", 4, {}, 0, {u"泡泡龙"}, 4},
        {"", 0, {}, 0, {u""}, 0},
        {"", 13, {}, 0, {u""}, 13},
        // A command that brings its own list or number is left as it is.
        {"ignored", 2, {u"given"}, 0, {u"given"}, 0},
        {"ignored", 2, {}, 5, {}, 5},
        {"ignored", 2, {u""}, 0, {u""}, 0},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.text.toStdString());
        keyword->setText(c.text);
        types->setCurrentIndex(c.type);
        m_groups.shown.clear();
        m_frame->PostCommand(9, c.arguments, c.number);
        Drain();
        ASSERT_EQ(m_groups.shown.size(), 1u);
        EXPECT_EQ(m_groups.shown[0].command, 9);
        EXPECT_EQ(m_groups.shown[0].arguments, c.shownArguments);
        EXPECT_EQ(m_groups.shown[0].number, c.shownNumber);
    }
}

TEST_F(MainFrameTest, TabHighlightFollowsEveryCommand)
{
    ASSERT_TRUE(MakeFrame());
    // Commands 5, 3, 8, 6, 2 and 1 highlight tabs 0, 1, 1, 2, 3 and 4. Commands 4 and 9 and the
    // unknown 42 clear the highlight.
    const std::pair<int, int> cases[] = {{5, 0}, {3, 1},  {8, 1},   {6, 2}, {2, 3},
                                         {1, 4}, {4, -1}, {42, -1}, {9, -1}};
    for (const auto& [command, tab] : cases)
    {
        m_frame->PostCommand(command, {u"x"}, 1);
        Drain();
        EXPECT_EQ(HighlightedTab(), tab) << command;
        // An unknown command number is still handed to the groups.
        EXPECT_EQ(m_groups.shown.back().command, command); // unknown numbers too
    }
}

TEST_F(MainFrameTest, PaneWindowsGoIntoTheirContainers)
{
    ASSERT_TRUE(MakeFrame());
    ShowNow();
    // Pane numbers outside 1 to 3 return 0 and leave the widget without a parent.
    for (int pane : {0, 4, -1})
    {
        QWidget stray;
        EXPECT_EQ(m_frame->SetPaneWindow(pane, &stray), 0);
        EXPECT_EQ(stray.parentWidget(), nullptr);
    }
    struct TCase
    {
        int pane;
        QMargins inset;
    };
    // Panes 1 and 3 are inset by one pixel on every side; pane 2 has no inset at the top.
    const TCase cases[] = {{1, {1, 1, 1, 1}}, {2, {1, 0, 1, 1}}, {3, {1, 1, 1, 1}}};
    for (const TCase& c : cases)
    {
        // Reparented into its container, which then owns it, so the test does not delete it.
        auto* view = new QWidget();
        EXPECT_EQ(m_frame->SetPaneWindow(c.pane, view), 1);
        QWidget* container = m_frame->PaneContainer(c.pane)->Window();
        EXPECT_EQ(view->parentWidget(), container);
        EXPECT_EQ(view->geometry(), container->rect().marginsRemoved(c.inset)) << c.pane;
    }
}

TEST_F(MainFrameTest, FullScreenAndEscape)
{
    ASSERT_TRUE(MakeFrame());
    ShowNow();
    m_frame->EnterFullScreen();
    Drain();
    ASSERT_TRUE(m_frame->IsFullScreen());
    EXPECT_EQ(m_groups.fullScreen, std::vector<bool>{true});
    // In full screen the left column is closed (position 0) and the centre splitter sits at its
    // maximum, which closes the side pane.
    EXPECT_EQ(Position(TSplitter::kColumns), 0);
    EXPECT_EQ(Position(TSplitter::kCentre), m_frame->Splitter(TSplitter::kCentre).MaxPosition());
    const QRect screen = Window()->screen()->geometry();
    EXPECT_EQ(Window()->geometry(),
              QRect(screen.x() - 20, screen.y() - 66, screen.width() + 29, screen.height() + 100));
    // The main pane covers the screen: its left border line lies just off
    // the screen, the interactive bar of the closed side pane at its right.
    QWidget* mainPane = m_frame->PaneContainer(2)->Window();
    EXPECT_EQ(mainPane->mapToGlobal(QPoint(0, 0)), screen.topLeft() + QPoint(-1, 0));
    EXPECT_EQ(mainPane->width(), screen.width() - 9);
    EXPECT_EQ(mainPane->height(), screen.height());

    // Escape leaves full screen and is still delivered.
    EXPECT_FALSE(Key(Qt::Key_Escape));
    Drain();
    EXPECT_FALSE(m_frame->IsFullScreen());
    EXPECT_FALSE(m_frame->IsMaximized());
    // Leaving full screen brings back the normal placement and the 166 and 590 splitter positions.
    EXPECT_EQ(Window()->geometry(), kPlaced);
    EXPECT_EQ(Position(TSplitter::kColumns), 166);
    EXPECT_EQ(Position(TSplitter::kCentre), 590);
    EXPECT_EQ(m_groups.fullScreen, (std::vector<bool>{true, false}));

    // Escape outside full screen does nothing.
    EXPECT_FALSE(Key(Qt::Key_Escape));
    Drain();
    EXPECT_EQ(Window()->geometry(), kPlaced);
    EXPECT_EQ(m_groups.fullScreen.size(), 2u);
}

TEST_F(MainFrameTest, MaximiseRestoreAndFullScreenEndInTheNormalWindow)
{
    ASSERT_TRUE(MakeFrame());
    ShowNow();
    // The work area grown by 2 pixels on each side.
    const QRect maximized(-2, -2, 1284, 1028);
    struct TStep
    {
        const char* what;
        // A value of 0 means enter full screen instead of sending a system command.
        int sysCommand; // 0: enter full screen
        QRect geometry;
        bool maximizedFlag;
        bool fullScreen;
    };
    const TStep steps[] = {
        {"maximise", qm::syscommand::kMaximize, maximized, true, false},
        {"restore", qm::syscommand::kRestore, kPlaced, false, false},
        // Both commands toggle: the flag decides.
        {"restore when normal maximises", qm::syscommand::kRestore, maximized, true, false},
        {"maximise when maximised restores", qm::syscommand::kMaximize, kPlaced, false, false},
        {"maximise again", qm::syscommand::kMaximize, maximized, true, false},
        {"full screen from maximised", 0, QRect(), true, true},
        {"any command leaves full screen, normal", qm::syscommand::kMaximize, kPlaced, false, false},
        {"full screen from normal", 0, QRect(), false, true},
        {"restore leaves it too", qm::syscommand::kRestore, kPlaced, false, false},
        {"full screen again", 0, QRect(), false, true},
        // Minimising leaves full screen as well; the window keeps its normal
        // rectangle for when it comes back.
        {"minimise leaves full screen", qm::syscommand::kMinimize, kPlaced, false, false},
        {"restore from minimised", qm::syscommand::kRestore, kPlaced, false, false},
    };
    for (const TStep& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.sysCommand == 0)
        {
            m_frame->EnterFullScreen();
            Drain();
        }
        else
        {
            SysCommand(step.sysCommand);
        }
        // The title bar's maximised flag is checked as well, so it must follow the frame's.
        EXPECT_EQ(m_frame->IsFullScreen(), step.fullScreen);
        EXPECT_EQ(m_frame->IsMaximized(), step.maximizedFlag);
        EXPECT_EQ(m_frame->TitleBar().IsMaximized(), step.maximizedFlag);
        // The geometry in full screen is covered by FullScreenAndEscape.
        if (!step.fullScreen)
        {
            // The left and side panes keep their widths at every size.
            EXPECT_EQ(Window()->geometry(), step.geometry);
            EXPECT_EQ(m_frame->PaneContainer(1)->Window()->width(), 166);
            EXPECT_EQ(m_frame->PaneContainer(3)->Window()->width(), 176);
            // A maximised window widens the main pane, so the centre position differs then; only
            // the normal window is checked against 166 and 590.
            if (!step.maximizedFlag)
            {
                EXPECT_EQ(Position(TSplitter::kColumns), 166);
                EXPECT_EQ(Position(TSplitter::kCentre), 590);
            }
        }
    }
}

TEST_F(MainFrameTest, RestoringAMinimisedWindowBringsBackItsMode)
{
    ASSERT_TRUE(MakeFrame());
    ShowNow();
    const QRect maximized(-2, -2, 1284, 1028);
    struct TStep
    {
        const char* what;
        int sysCommand;
        bool minimized;
        QRect geometry;
        bool maximizedFlag;
    };
    // Minimising keeps the geometry and the maximised flag, so a restore from minimised returns to
    // the mode the window had before.
    const TStep steps[] = {
        {"maximise", qm::syscommand::kMaximize, false, maximized, true},
        {"minimise the maximised window", qm::syscommand::kMinimize, true, maximized, true},
        {"restore maximises again", qm::syscommand::kRestore, false, maximized, true},
        {"restore to normal", qm::syscommand::kRestore, false, kPlaced, false},
        {"minimise the normal window", qm::syscommand::kMinimize, true, kPlaced, false},
        {"restore restores", qm::syscommand::kRestore, false, kPlaced, false},
    };
    for (const TStep& step : steps)
    {
        SCOPED_TRACE(step.what);
        SysCommand(step.sysCommand);
        EXPECT_EQ(Window()->isMinimized(), step.minimized);
        EXPECT_EQ(Window()->geometry(), step.geometry);
        EXPECT_EQ(m_frame->IsMaximized(), step.maximizedFlag);
    }
}

TEST_F(MainFrameTest, DoubleClickOnTheTopBorderMaximises)
{
    ASSERT_TRUE(MakeFrame());
    ShowNow();
    const auto doubleClick = [this](QPoint at)
    {
        QMouseEvent event(QEvent::MouseButtonDblClick, at, Window()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Window(), &event);
        Drain();
    };
    // (2,2) lies in a corner, so it does not count as the top border; (500,1) does.
    doubleClick(QPoint(2, 2)); // a corner: not the top border
    EXPECT_FALSE(m_frame->IsMaximized());
    doubleClick(QPoint(500, 1));
    EXPECT_TRUE(m_frame->IsMaximized());
    EXPECT_EQ(Window()->geometry(), QRect(-2, -2, 1284, 1028));
    // A double-click on the top border of a maximised window does not restore it.
    doubleClick(QPoint(500, 1)); // maximised: default handling only
    EXPECT_TRUE(m_frame->IsMaximized());
}

TEST_F(MainFrameTest, DraggingTheBorderResizesWithinTheLimits)
{
    ASSERT_TRUE(MakeFrame());
    ShowNow();
    const auto drag = [this](QPoint from, QPoint by)
    {
        QWidget* window = Window();
        const QPoint global = window->mapToGlobal(from);
        QMouseEvent press(QEvent::MouseButtonPress, from, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        QMouseEvent move(QEvent::MouseMove, from + by, global + by, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, from + by, global + by, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
        Drain();
    };
    // Dragging the right border (x 968 of 970) by 50 makes the window 1020 wide; the client area
    // becomes 1020 - 8 = 1012.
    drag(QPoint(968, 300), QPoint(50, 0));
    EXPECT_EQ(Window()->geometry(), QRect(155, 197, 1020, 630));
    // The side pane keeps its width, the left pane its own.
    EXPECT_EQ(m_frame->PaneContainer(3)->Window()->width(), 176);
    EXPECT_EQ(m_frame->PaneContainer(1)->Window()->width(), 166);
    EXPECT_EQ(m_frame->ClientWindow()->geometry(), QRect(4, 4, 1012, 622));
    // Dragging the top border down 400 would leave 230 pixels, below the 500 minimum. The height
    // stops at 500 and the bottom stays at 827, so the top moves to 327.
    drag(QPoint(500, 1), QPoint(0, 400));
    EXPECT_EQ(Window()->geometry(), QRect(155, 327, 1020, 500));
    // The window's shape is recomputed for the new size.
    EXPECT_EQ(Window()->mask(), qm::frame::WindowRegion(1020, 500));
}

TEST_F(MainFrameTest, F1ClosesUnlessFastCloseIsOff)
{
    struct TCase
    {
        const char* playIni; // null: no settings file
        bool closes;
    };
    // F1 keeps the window open only when [main] has fast_close set to 0 or "off". No file, any
    // other value, or the key in another section all mean it closes.
    const TCase cases[] = {
        {nullptr, true},
        {"[main]\r\nfast_close=1\r\n", true},
        {"[main]\r\nfast_close=2\r\n", true},
        {"[main]\r\nfast_close=0\r\n", false},
        {"[main]\r\nfast_close=off\r\n", false},
        {"[other]\r\nfast_close=0\r\n", true},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.playIni ? c.playIni : "no file");
        m_root.Write("config/play.ini", c.playIni ? c.playIni : "");
        // The no-file case removes what the previous case wrote.
        if (!c.playIni)
        {
            std::filesystem::remove(m_root.Path() + "config/play.ini");
        }
        ASSERT_TRUE(MakeFrame());
        ShowNow();
        // F1 is never consumed, even when it closes the window.
        EXPECT_FALSE(Key(Qt::Key_F1)); // never consumed
        Drain();
        EXPECT_EQ(Window()->isVisible(), !c.closes);
        // Other keys do nothing.
        if (!c.closes)
        {
            EXPECT_FALSE(Key(Qt::Key_F2));
            Drain();
            EXPECT_TRUE(Window()->isVisible());
        }
    }
}

/// Hands every event of the application to the frame's message loop, as the
/// running loop does.
class GLoopFilter : public QObject
{
public:
    // Installed on the whole application for the filter's lifetime and removed again in the
    // destructor.
    explicit GLoopFilter(qm::GMessageLoop& loop) : m_loop(loop) { qApp->installEventFilter(this); }
    ~GLoopFilter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true stops the event from reaching its target.
        return m_loop.PreTranslateMessage(watched, event);
    }

private:
    qm::GMessageLoop& m_loop;
};

/// A key pressed and released in a window, delivered as the system delivers
/// it: to the window first, then to its focused widget.
void PressIn(QWindow* window, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

TEST_F(MainFrameTest, F1AndEscapeInsideModalDialogsStayTheirs)
{
    // Each dialog opened over the frame in full screen: F1 and then Escape
    // pressed inside it (Escape closes it; the player installation then
    // shows its result message, which gets the same keys). The frame stays
    // open and in full screen.
    const struct
    {
        const char* label;
        std::function<void(QWidget* frame)> run;
        int dialogs;
    } kCases[] = {
        {"replay question", [](QWidget* frame) { qm::AnsweredYes(*qm::MakeReplayQuestion(frame)); }, 1},
        {"update question", [](QWidget* frame) { qm::AnsweredYes(*qm::MakeUpdateQuestion(frame)); }, 1},
        {"player installation", [](QWidget* frame) { qm::RunFlashInstall(frame); }, 2},
    };
    // Frames that earlier tests closed asked the application to quit, which
    // would end every dialog's own loop at once: the application's loop
    // runs once to take that request.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    ASSERT_TRUE(MakeFrame());
    ShowNow();
    // Installed after the frame exists, so keys sent to dialogs and to the frame pass through the
    // frame's loop as they do in the running program.
    GLoopFilter filter(*m_loop);
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.label);
        m_frame->EnterFullScreen();
        Drain();
        ASSERT_TRUE(m_frame->IsFullScreen());
        int dialogs = 0;
        QTimer keys;
        keys.setInterval(20);
        // Every 20 ms, F1 and then Escape are pressed in the active visible modal dialog. Escape
        // closes it, so each dialog is counted once.
        QObject::connect(&keys, &QTimer::timeout,
                         [&dialogs]
                         {
                             QWidget* modal = QApplication::activeModalWidget();
                             if (modal == nullptr || modal->windowHandle() == nullptr || !modal->isVisible())
                                 return;
                             ++dialogs;
                             PressIn(modal->windowHandle(), Qt::Key_F1);
                             PressIn(modal->windowHandle(), Qt::Key_Escape);
                         });
        keys.start();
        // Blocks in the dialog's own loop; the timer fires inside that loop.
        c.run(Window());
        keys.stop();
        Drain();
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_TRUE(Window()->isVisible());
        // F1 did not close the frame and Escape did not leave full screen, because both went to
        // the dialog.
        EXPECT_TRUE(m_frame->IsFullScreen());
    }
    // The same keys for the frame itself still act.
    PressIn(Window()->windowHandle(), Qt::Key_Escape);
    Drain();
    EXPECT_FALSE(m_frame->IsFullScreen());
    PressIn(Window()->windowHandle(), Qt::Key_F1);
    Drain();
    EXPECT_FALSE(Window()->isVisible());
}

TEST_F(MainFrameTest, ExplanationOpensTheSidePane)
{
    ASSERT_TRUE(MakeFrame());
    ShowNow();
    GMainFrame::TSplitter centre = TSplitter::kCentre;
    const int max = m_frame->Splitter(centre).MaxPosition();
    // Outside full screen the side pane opens whatever the panel's state.
    m_frame->ShowExplanation(false, false);
    // The side pane opens 170 pixels back from the splitter's maximum.
    EXPECT_EQ(Position(centre), max - 170);
    m_frame->EnterFullScreen();
    Drain();
    const int fullMax = m_frame->Splitter(centre).MaxPosition();
    EXPECT_EQ(Position(centre), fullMax);
    // In full screen the call toggles: the first call opens the explanation and the side pane, the
    // second closes both.
    m_frame->ShowExplanation(false, true);
    EXPECT_TRUE(m_groups.explanation);
    EXPECT_EQ(Position(centre), fullMax - 170);
    m_frame->ShowExplanation(false, true);
    EXPECT_FALSE(m_groups.explanation);
    EXPECT_EQ(Position(centre), fullMax);
}

TEST_F(MainFrameTest, FailingViewsFailTheCreation)
{
    m_groups.failCreateViews = true;
    EXPECT_FALSE(MakeFrame());
    EXPECT_EQ(m_groups.createViews, 1);
    // When the views fail, creation returns false and no command is shown.
    EXPECT_TRUE(m_groups.shown.empty());
}

TEST_F(MainFrameTest, PostsBeforeCreationAndAfterDestructionAreDropped)
{
    GMainFrame::TSetup setup;
    setup.makeGroups = [this](qm::GCommandCallback&)
    { return std::make_unique<qm::test::GRecordingGroups>(m_groups); };
    setup.probe = [] { return false; };
    setup.workArea = kWorkArea;
    setup.showDelay = kTestShowDelay;
    m_frame = std::make_unique<GMainFrame>(m_loop, m_init, std::move(setup));
    EXPECT_EQ(m_frame->GetFrameWindow(), nullptr);
    // Posts, full-screen requests and stops made before Create are dropped. Only the probe's first
    // command, 6, is shown, and the window is not in full screen.
    m_frame->PostCommand(5, {u"1"}, 0);
    m_frame->EnterFullScreen();
    m_frame->StopDownload();
    ASSERT_TRUE(m_frame->Create());
    Drain();
    EXPECT_EQ(ShownCommands(), std::vector<int>{6});
    EXPECT_FALSE(m_frame->IsFullScreen());
    EXPECT_EQ(m_groups.stopDownload, 0);
    // Commands still queued when the frame goes are freed with it.
    for (int i = 0; i < 10; ++i)
    {
        m_frame->PostCommand(5, {u"late"}, i);
    }
    m_frame.reset();
    Drain();
    EXPECT_EQ(ShownCommands(), std::vector<int>{6});
}

TEST_F(MainFrameTest, PostsFromAWorkerToAFrameThatIsThenDestroyedDoNothing)
{
    ASSERT_TRUE(MakeFrame());
    m_groups.shown.clear();
    auto postFromWorker = [this](int count)
    {
        return std::thread(
            [this, count]
            {
                for (int i = 0; i < count; ++i)
                {
                    m_frame->PostCommand(qm::command::kList, {u"queued"}, i);
                    m_frame->EnterFullScreen();
                    m_frame->StopDownload();
                }
            });
    };
    // Carried out while the worker posts...
    std::thread first = postFromWorker(200);
    // Waits until part of the work has been carried out while the worker may still be posting.
    ASSERT_TRUE(RunUntil([this] { return m_groups.shown.size() >= 20 && m_groups.stopDownload >= 20; }));
    first.join();
    Drain();
    ASSERT_EQ(m_groups.shown.size(), 200u);
    // ...but not once the frame is gone: these are still queued then.
    postFromWorker(200).join();
    const std::size_t fullScreen = m_groups.fullScreen.size();
    m_frame.reset();
    Drain();
    EXPECT_EQ(m_groups.shown.size(), 200u);
    // Still the 200 from the first batch.
    EXPECT_EQ(m_groups.stopDownload, 200);
    EXPECT_EQ(m_groups.fullScreen.size(), fullScreen);
}

TEST_F(MainFrameTest, FrameFilterIsRegisteredWithTheLoopForItsLife)
{
    ASSERT_TRUE(MakeFrame());
    ShowNow();
    m_frame.reset();
    // Without the frame, F1 reaches no filter and nothing breaks.
    QWidget other;
    other.show();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The frame's filter left the loop with the frame, so F1 for another window is not consumed.
    EXPECT_FALSE(m_loop->PreTranslateMessage(other.windowHandle(), &press));
}

TEST_F(MainFrameTest, PaintsItsOrangeBorderAndRoundsTheTopCorners)
{
    ASSERT_TRUE(MakeFrame());
    ShowNow();
    QWidget* window = Window();
    // The mask matches WindowRegion for the normal 970x630 size.
    EXPECT_EQ(window->mask(), qm::frame::WindowRegion(970, 630));
    const QImage image = window->grab().toImage();
    ASSERT_EQ(image.size(), QSize(970, 630));
    // Drops the alpha byte so that only colours are compared.
    const auto rgb = [&image](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
    const QRgb orange = qm::colour::kBorderOrange & 0xFFFFFF;
    const QRgb light = qm::colour::kLightOrange & 0xFFFFFF;
    struct TCase
    {
        int x;
        int y;
        QRgb colour;
    };
    // On each edge the outermost pixel is orange and the next two are light orange. Inside, row 3
    // has the gradient's top colour and row 626 is cream. The pixels (1,2), (1,3), (2,1) and
    // (3,1), and their mirrors at x 968, 967 and 966, outline the rounded top corners.
    const TCase cases[] = {
        {0, 300, orange},
        {1, 300, light},
        {2, 300, light},
        {969, 300, orange},
        {968, 300, light},
        {967, 300, light},
        {500, 0, orange},
        {500, 1, light},
        {500, 2, light},
        {500, 629, orange},
        {500, 628, light},
        {500, 627, light},
        {500, 3, qm::colour::kGradientTop & 0xFFFFFF},
        {500, 626, qm::colour::kCream & 0xFFFFFF},
        // The pixels that outline the rounded corners.
        {1, 2, orange},
        {1, 3, orange},
        {2, 1, orange},
        {3, 1, orange},
        {968, 2, orange},
        {968, 3, orange},
        {967, 1, orange},
        {966, 1, orange},
    };
    for (const TCase& c : cases)
    {
        EXPECT_EQ(rgb(c.x, c.y), c.colour) << c.x << "," << c.y;
    }
}

} // namespace
