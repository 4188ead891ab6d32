// The download bar on the offscreen platform: texts posted from worker
// threads, the connecting animation, percentages, failures, the layout.

#include "ui/bars/DownloadBar.h"

#include "tests/support/EventWait.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WidgetTestSupport.h"

#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>

namespace qm
{
namespace
{

using test::RunUntil;

class DownloadBarTest : public test::GWidgetTest
{
protected:
    void SetUp() override
    {
        m_parent.resize(400, 48);
        ASSERT_TRUE(m_bar.Create(&m_parent));
        m_bar.Window()->setGeometry(0, 0, 400, 48);
        m_parent.show();
    }

    /// Runs the call on a thread of its own, as the download tasks do.
    static void FromWorker(const std::function<void()>& call)
    {
        std::thread worker(call);
        worker.join();
    }

    QLabel* Field(const char* name) const { return m_bar.Window()->findChild<QLabel*>(name); }
    QColor TextColour(const char* name) const { return Field(name)->palette().color(QPalette::WindowText); }

    QWidget m_parent;
    GDownloadBar m_bar;
};

TEST_F(DownloadBarTest, APercentageFromAWorkerIsShownAndTheTimerThenStops)
{
    FromWorker([&] { m_bar.SetPercent(37); });
    ASSERT_TRUE(RunUntil([&] { return m_bar.StatusText() == u"已完成37%"; }));
    EXPECT_EQ(m_bar.ProgressPosition(), 37);
    ASSERT_TRUE(RunUntil([&] { return !m_bar.TimerActive(); }));
    EXPECT_EQ(m_bar.StatusText(), u"已完成37%");
    EXPECT_EQ(TextColour("status"), QColor(255, 0, 0));
}

TEST_F(DownloadBarTest, BeginShowsTheNameAndAnimatesUntilAPercentageArrives)
{
    FromWorker([&] { m_bar.BeginDownload(u"大冒险。第二部"); });
    ASSERT_TRUE(RunUntil([&] { return !m_bar.MessageText().empty(); }));
    EXPECT_EQ(m_bar.MessageText(), u"正在下载大冒险.第二部，请稍候，部分游戏较大，请耐心等候。");
    EXPECT_EQ(m_bar.ProgressPosition(), 0);
    EXPECT_FALSE(m_bar.InFailureMode());
    EXPECT_EQ(TextColour("message"), QColor(85, 85, 85));

    // The animation goes round all four texts and keeps going.
    std::set<std::u16string> seen;
    ASSERT_TRUE(RunUntil(
        [&]
        {
            if (!m_bar.StatusText().empty())
                seen.insert(m_bar.StatusText());
            return seen.size() >= 4;
        }));
    EXPECT_EQ(seen, (std::set<std::u16string>{u"连接中...", u"连接中", u"连接中.", u"连接中.."}));
    EXPECT_TRUE(m_bar.TimerActive());

    FromWorker([&] { m_bar.SetPercent(5); });
    ASSERT_TRUE(RunUntil([&] { return m_bar.StatusText() == u"已完成5%"; }));
    ASSERT_TRUE(RunUntil([&] { return !m_bar.TimerActive(); }));
}

TEST_F(DownloadBarTest, AFailureTurnsTheMessageRedAndResetsTheProgress)
{
    FromWorker([&] { m_bar.SetPercent(60); });
    FromWorker([&] { m_bar.ShowFailure(u"下载文件失败"); });
    ASSERT_TRUE(RunUntil([&] { return m_bar.StatusText() == u"已完成0%"; }));
    EXPECT_EQ(m_bar.MessageText(), u"下载文件失败");
    EXPECT_TRUE(m_bar.InFailureMode());
    EXPECT_EQ(m_bar.ProgressPosition(), 0);
    EXPECT_EQ(TextColour("message"), QColor(255, 0, 0));

    // A new download leaves failure mode.
    m_bar.BeginDownload(u"Abc");
    ASSERT_TRUE(RunUntil([&] { return !m_bar.InFailureMode(); }));
    EXPECT_EQ(TextColour("message"), QColor(85, 85, 85));
}

TEST_F(DownloadBarTest, NamesAndMessagesShowAsTheyAreNeverAsMarkup)
{
    // A picture on disk 240 pixels high: read as markup, the name would show
    // it (and a tag naming a device that never ends would hang the window).
    test::GTempFolder folder;
    const QString picture = QString::fromStdString(folder.Path()) + QStringLiteral("tall.png");
    QImage tall(4, 240, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    ASSERT_TRUE(tall.save(picture));
    const std::u16string markup =
        u"<img src=\"" + picture.toStdU16String() + u"\"><b>粗</b><font size=7>大</font>";
    struct TCase
    {
        const char* name;
        std::function<void()> post;
        std::u16string shown;
    };
    const TCase cases[] = {
        {"name of a download", [&] { m_bar.BeginDownload(markup); },
         u"正在下载" + markup + u"，请稍候，部分游戏较大，请耐心等候。"},
        {"failure message", [&] { m_bar.ShowFailure(markup); }, markup},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        FromWorker(c.post);
        ASSERT_TRUE(RunUntil([&] { return m_bar.MessageText() == c.shown; }));
        for (const char* field : {"message", "status"})
            EXPECT_EQ(Field(field)->textFormat(), Qt::PlainText) << field;
        // As plain text the whole line wraps into a few lines of text; the
        // picture would make it at least 240 pixels high.
        EXPECT_LT(Field("message")->heightForWidth(396), 120);
        EXPECT_LT(Field("message")->sizeHint().height(), 120);
    }
}

TEST_F(DownloadBarTest, ManyTextsFromSeveralThreadsEndWithTheLastOfEach)
{
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back(
            [&]
            {
                for (int p = 0; p <= 100; ++p)
                    m_bar.SetPercent(p / 2);
            });
    for (auto& w : workers)
        w.join();
    m_bar.SetPercent(100);
    ASSERT_TRUE(RunUntil([&] { return m_bar.StatusText() == u"已完成100%" && !m_bar.TimerActive(); }));
    EXPECT_EQ(m_bar.ProgressPosition(), 100);
}

TEST_F(DownloadBarTest, LayoutOfABarFortyEightPixelsHigh)
{
    const QRect progress = m_bar.Window()->findChild<QProgressBar*>("progress")->geometry();
    const QRect status = Field("status")->geometry();
    const QRect message = Field("message")->geometry();
    // Rectangles as left, top, right, bottom (right and bottom exclusive).
    auto edges = [](const QRect& r) {
        return std::array<int, 4>{r.left(), r.top(), r.x() + r.width(), r.y() + r.height()};
    };
    EXPECT_EQ(edges(progress), (std::array<int, 4>{2, 2, 400 - 84, 23}));
    EXPECT_EQ(edges(status), (std::array<int, 4>{400 - 82, 2, 400 - 2, 23}));
    EXPECT_EQ(edges(message), (std::array<int, 4>{2, 25, 400 - 2, 46}));
}

TEST_F(DownloadBarTest, TextsPostedAfterTheWindowIsGoneAreDropped)
{
    delete m_bar.Window();
    EXPECT_EQ(m_bar.Window(), nullptr);
    FromWorker(
        [&]
        {
            m_bar.BeginDownload(u"gone");
            m_bar.SetPercent(3);
            m_bar.ShowFailure(u"gone");
        });
    QCoreApplication::processEvents();
    EXPECT_EQ(m_bar.StatusText(), u"");
    EXPECT_FALSE(m_bar.Create(nullptr));
}

TEST_F(DownloadBarTest, ABarDestroyedWhileAWorkerPostsReceivesNothingMore)
{
    // The download task reports all the while; the bar's window goes with its
    // parent, then the bar itself, with texts still queued.
    auto parent = std::make_unique<QWidget>();
    auto bar = std::make_unique<GDownloadBar>();
    ASSERT_TRUE(bar->Create(parent.get()));
    std::atomic<bool> stop = false;
    std::atomic<int> posted = 0;
    std::thread worker(
        [&]
        {
            while (!stop.load())
            {
                bar->BeginDownload(u"game");
                bar->SetPercent(posted.load() % 100);
                bar->ShowFailure(u"failed");
                ++posted;
                // As often as a real download reports, not faster than the
                // window thread can take it.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    ASSERT_TRUE(RunUntil([&] { return bar->InFailureMode(); }));
    parent.reset();
    EXPECT_EQ(bar->Window(), nullptr);
    const int postedWhenGone = posted.load();
    ASSERT_TRUE(RunUntil([&] { return posted.load() > postedWhenGone + 50; }, 10000));
    EXPECT_EQ(bar->StatusText(), u"");
    stop = true;
    worker.join();
    bar->SetPercent(5);
    bar.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(DownloadBarCreateTest, OnlyOnceAndOnlyWithAParent)
{
    test::EnsureApplication();
    GDownloadBar bar;
    EXPECT_FALSE(bar.Create(nullptr));
    QWidget parent;
    EXPECT_TRUE(bar.Create(&parent));
    EXPECT_FALSE(bar.Create(&parent));
    EXPECT_FALSE(bar.Window()->isHidden());
}

} // namespace
} // namespace qm
