// The play bar: its buttons in one centred row, and what each button asks
// of the play view and the frame.

#include "ui/bars/PlayBar.h"

#include "tests/support/WidgetTestSupport.h"
#include "ui/controls/BitmapButton.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace
{

using namespace qm;

/// Records the play bar's calls to the play view.
class GRecordingPlayCallback : public GPlayBarCallback
{
public:
    // Each call is logged as a word so tests can compare whole sequences; the flag tells pause
    // from resume.
    void OnReplay() override { calls.push_back("replay"); }
    void OnPause(bool pause) override { calls.push_back(pause ? "pause" : "resume"); }
    std::vector<std::string> calls;
};

/// The frame's window: records the keys that reach it.
class GKeyWindow : public QWidget
{
public:
    std::vector<int> keys;

protected:
    // Key presses are recorded and still passed on to QWidget, so the window otherwise behaves as
    // usual.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys.push_back(static_cast<QKeyEvent*>(event)->key());
        return QWidget::event(event);
    }
};

class PlayBarTest : public qm::test::GWidgetTest
{
protected:
    QWidget m_parent;
    GRecordingPlayCallback m_play;
    GKeyWindow m_frameWindow;
    // The recording callback is given the frame window. The bar uses that window as the owner of
    // its replay question and as the target of the Escape key.
    test::GRecordingCommandCallback m_frame{&m_frameWindow};
};

TEST_F(PlayBarTest, ThreeButtonsInOneCentredRow)
{
    GPlayBar bar(&m_frame, &m_play);
    ASSERT_TRUE(bar.Create(&m_parent));
    // A second Create on the same bar fails.
    EXPECT_FALSE(bar.Create(&m_parent));
    m_parent.show();
    // Three 100x24 buttons in a 700x30 bar start at x (700-300)/2 = 200 and sit at y (30-24)/2 =
    // 3.
    bar.Window()->resize(700, 30);
    const struct
    {
        int id;
        const char* text;
    } buttons[] = {{GPlayBar::kReplayId, "再玩一次"},
                   {GPlayBar::kFullScreenId, "全屏游戏"},
                   {GPlayBar::kExplainId, "游戏说明"}};
    int x = (700 - 3 * 100) / 2;
    for (const auto& b : buttons)
    {
        QAbstractButton* button = bar.Button(b.id)->Window();
        ASSERT_NE(button, nullptr) << b.id;
        EXPECT_EQ(button->text(), QString::fromUtf8(b.text));
        EXPECT_EQ(button->geometry(), QRect(x, 3, 100, 24)) << b.id;
        x += 100;
    }
    // The pause button exists without a window.
    EXPECT_EQ(bar.Button(GPlayBar::kPauseId)->Window(), nullptr);
    // Unknown ids have no button, and a bar cannot be created without a parent.
    EXPECT_EQ(bar.Button(99), nullptr);
    EXPECT_FALSE(GPlayBar(nullptr, nullptr).Create(nullptr));
}

TEST_F(PlayBarTest, ReplayAsksFirstAndOnlyAYesReplays)
{
    for (bool answer : {true, false})
    {
        GPlayBar bar(&m_frame, &m_play);
        ASSERT_TRUE(bar.Create(&m_parent));
        QWidget* asked = nullptr;
        // A stub replaces the replay question. It records its owner and returns the scripted
        // answer, so no dialog opens.
        bar.SetReplayQuestion(
            [&](QWidget* owner)
            {
                asked = owner;
                return answer;
            });
        m_play.calls.clear();
        bar.Button(GPlayBar::kReplayId)->Window()->click();
        // The question gets the frame window as its owner, and only a yes reaches OnReplay.
        EXPECT_EQ(asked, &m_frameWindow) << answer;
        EXPECT_EQ(m_play.calls, answer ? std::vector<std::string>{"replay"} : std::vector<std::string>{});
    }
}

TEST_F(PlayBarTest, ReplayWithoutFrameDoesNotAsk)
{
    GPlayBar bar(nullptr, &m_play);
    ASSERT_TRUE(bar.Create(&m_parent));
    bool asked = false;
    // Without a frame callback the question is skipped and the replay goes ahead at once.
    bar.SetReplayQuestion([&](QWidget*) { return asked = true; });
    bar.OnCommand(GPlayBar::kReplayId);
    EXPECT_FALSE(asked);
    EXPECT_EQ(m_play.calls, std::vector<std::string>{"replay"});
}

TEST_F(PlayBarTest, FullScreenButtonEntersOrSendsEscapeByItsPicture)
{
    GPlayBar bar(&m_frame, &m_play);
    ASSERT_TRUE(bar.Create(&m_parent));
    bar.Button(GPlayBar::kFullScreenId)->Window()->click();
    EXPECT_EQ(m_frame.Calls(), std::vector<std::string>{"full screen"});
    // A click in state 0 asks the frame for full screen but leaves the button's state for the
    // frame to set.
    EXPECT_EQ(bar.Button(GPlayBar::kFullScreenId)->State(), 0); // the frame sets it

    // In state 1 a click sends an Escape key to the frame window instead and adds no frame call.
    // processEvents lets the key arrive before the check.
    bar.SetFullScreenState(1);
    bar.Button(GPlayBar::kFullScreenId)->Window()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame.Calls().size(), 1u);
    EXPECT_EQ(m_frameWindow.keys, std::vector<int>{Qt::Key_Escape});
}

TEST_F(PlayBarTest, ExplanationButtonTogglesThePanel)
{
    GPlayBar bar(&m_frame, &m_play);
    ASSERT_TRUE(bar.Create(&m_parent));
    bar.Button(GPlayBar::kExplainId)->Window()->click();
    // Two clicks give two identical toggle calls, not a show followed by a hide.
    bar.Button(GPlayBar::kExplainId)->Window()->click();
    EXPECT_EQ(m_frame.Calls(),
              (std::vector<std::string>{"explanation hide toggle", "explanation hide toggle"}));
}

TEST_F(PlayBarTest, PauseAlternatesBetweenPauseAndResume)
{
    GPlayBar bar(&m_frame, &m_play);
    ASSERT_TRUE(bar.Create(&m_parent));
    for (int i = 0; i < 3; ++i)
        bar.OnCommand(GPlayBar::kPauseId);
    EXPECT_EQ(m_play.calls, (std::vector<std::string>{"pause", "resume", "pause"}));
    EXPECT_EQ(bar.Button(GPlayBar::kPauseId)->State(), 1);
}

TEST_F(PlayBarTest, MissingPartnersMakeButtonsDoNothing)
{
    GPlayBar bar(nullptr, nullptr);
    ASSERT_TRUE(bar.Create(&m_parent));
    // Id 7 matches no button. With neither callback every command is ignored, and the pause button
    // stays in state 0.
    for (int id : {GPlayBar::kReplayId, GPlayBar::kPauseId, GPlayBar::kFullScreenId, GPlayBar::kExplainId, 7})
        bar.OnCommand(id);
    EXPECT_EQ(bar.Button(GPlayBar::kPauseId)->State(), 0);

    GPlayBar noView(&m_frame, nullptr);
    ASSERT_TRUE(noView.Create(&m_parent));
    bool asked = false;
    noView.SetReplayQuestion([&](QWidget*) { return asked = true; });
    // With a frame but no view, replay neither asks nor replays.
    noView.OnCommand(GPlayBar::kReplayId);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(m_play.calls.empty());
}

} // namespace
