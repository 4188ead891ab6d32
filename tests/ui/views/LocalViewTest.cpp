// The offline pages view: the pages are written on a worker thread and the
// page asked for last is shown once they are ready; requests while they are
// being written wait for that run.

#include "ui/views/LocalView.h"

#include "net/Address.h"
#include "storage/LocalPagesFlag.h"
#include "storage/StorageLayout.h"
#include "tests/support/GatedRuns.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ViewTestSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

using namespace qm;
using qm::test::TNavigation;

class LocalViewTest : public qm::test::GWidgetTest
{
protected:
    void SetUp() override
    {
        storage::SetRootFolderForTest(m_root.Path16());
        storage::TakeLocalPagesStale();
        m_pane.resize(600, 400);
    }
    void TearDown() override
    {
        storage::TakeLocalPagesStale();
        storage::SetRootFolderForTest(std::nullopt);
    }

    std::unique_ptr<GLocalView> MakeView()
    {
        auto view = std::make_unique<GLocalView>(&m_commands, m_hosts, [this] { return m_gate.Run(); });
        view->SetWindow(view->Create(&m_pane));
        return view;
    }

    /// Lets the window thread take what the worker posted, for a while.
    static void Pump(int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    /// The navigations once at least one came (or after a time-out).
    std::vector<std::u16string> TakeWhenShown()
    {
        QElapsedTimer timer;
        timer.start();
        while (m_hosts.navigations.empty() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        Pump(100); // nothing more follows
        return m_hosts.TakeAddresses();
    }

    static std::u16string Page(const std::vector<std::u16string>& arguments)
    {
        return net::LocalPageAddress(net::page::kLocal, arguments);
    }

    qm::test::GTempFolder m_root;
    qm::test::GRecordingCommandCallback m_commands;
    qm::test::GRecordingPageHostFactory m_hosts;
    QWidget m_pane;
    qm::test::GGatedRuns m_gate;
};

TEST_F(LocalViewTest, ASecondRequestWhileGeneratingWaitsForThatRun)
{
    auto view = MakeView();
    storage::MarkLocalPagesStale();
    view->Show(true, {}, 0);
    ASSERT_TRUE(m_gate.WaitForRuns(1));
    EXPECT_TRUE(view->IsGenerating());
    // The second request starts nothing and shows nothing yet; the page it
    // asks for is the one shown when the run ends.
    view->Show(true, {u"old"}, 0);
    view->Show(true, {}, 0);
    Pump(100);
    EXPECT_TRUE(m_hosts.navigations.empty());
    EXPECT_EQ(m_gate.Runs(), 1);
    m_gate.Release();
    EXPECT_EQ(TakeWhenShown(), std::vector<std::u16string>{Page({u"old"})});
    EXPECT_EQ(m_gate.Runs(), 1);
    EXPECT_FALSE(view->IsGenerating());
    // Afterwards requests are answered at once again.
    view->Show(true, {u"new"}, 0);
    EXPECT_EQ(m_hosts.TakeAddresses(), std::vector<std::u16string>{Page({u"new"})});
}

TEST_F(LocalViewTest, ALibraryChangeWhileGeneratingIsWrittenBeforeThePageIsShown)
{
    auto view = MakeView();
    storage::MarkLocalPagesStale();
    view->Show(true, {}, 0);
    ASSERT_TRUE(m_gate.WaitForRuns(1));
    // A download completes while the pages are written.
    storage::MarkLocalPagesStale();
    view->Show(true, {}, 0);
    m_gate.Release();
    ASSERT_TRUE(m_gate.WaitForRuns(2));
    Pump(100);
    EXPECT_TRUE(m_hosts.navigations.empty()) << "the first run's pages miss the change";
    m_gate.Release();
    EXPECT_EQ(TakeWhenShown(), std::vector<std::u16string>{Page({})});
    EXPECT_EQ(m_gate.Runs(), 2);
    EXPECT_FALSE(storage::LocalPagesStale());
}

TEST_F(LocalViewTest, TheViewMayGoWhileThePagesAreWritten)
{
    auto view = MakeView();
    storage::MarkLocalPagesStale();
    view->Show(true, {}, 0);
    ASSERT_TRUE(m_gate.WaitForRuns(1));
    std::thread release(
        [this]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            m_gate.Release();
        });
    view.reset(); // waits for the run
    release.join();
    Pump(100);
    EXPECT_TRUE(m_hosts.navigations.empty());
}

} // namespace
