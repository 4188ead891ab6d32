// The play view without a usable player: it offers the player's installation
// over the frame window (once at a time), stays with its bar, and plays the
// next game once a player has been installed.

#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Number.h"
#include "platform/Text.h"
#include "storage/LocalPagesFlag.h"
#include "storage/StorageLayout.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ViewTestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/bars/PlayBar.h"
#include "ui/views/GameHost.h"
#include "ui/views/PlayView.h"

#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace
{

using namespace qm;

/// Game hosts that can be made only once "the player is installed"; the
/// installation offer records its owner and does what the test says.
class GInstallableFactory : public qm::test::GRecordingPageHostFactory
{
public:
    class GGame : public GGameHost
    {
    public:
        explicit GGame(GInstallableFactory& factory) : m_factory(factory) {}
        ~GGame() override { delete m_window.data(); }
        QWidget* Create(QWidget* parent) override
        {
            if (parent == nullptr || !m_factory.playerInstalled)
                return nullptr;
            m_window = new QWidget(parent);
            return m_window;
        }
        bool PlayMovie(const std::u16string& movie, bool) override
        {
            m_factory.played.push_back(movie);
            return true;
        }
        void PausePlayback(bool) override {}
        void SetFitToWindow(bool) override {}
        void PreparePage() override {}
        void Prepare() override {}
        void Focus() override {}
        QWidget* Window() const override { return m_window.data(); }

    private:
        GInstallableFactory& m_factory;
        QPointer<QWidget> m_window;
    };

    std::unique_ptr<GGameHost> MakeGameHost(GCommandCallback*) override
    {
        return std::make_unique<GGame>(*this);
    }

    bool OfferPlayerInstall(QWidget* owner) override
    {
        owners.push_back(owner);
        if (duringOffer)
            duringOffer();
        if (installs)
            playerInstalled = true;
        return installs;
    }

    bool playerInstalled = false;
    bool installs = false; ///< the user agrees and the installer runs
    std::function<void()> duringOffer;
    std::vector<QWidget*> owners;
    std::vector<std::u16string> played;
};

class PlayViewInstallTest : public qm::test::GWidgetTest
{
protected:
    void SetUp() override
    {
        storage::SetRootFolderForTest(m_root.Path16());
        m_pane.resize(640, 480);
    }
    void TearDown() override
    {
        storage::TakeLocalPagesStale();
        storage::SetRootFolderForTest(std::nullopt);
    }

    std::u16string AddGame(int32_t id)
    {
        const std::u16string folder = m_root.Path16() + u"data/" + ToDecimal(id) + u"/";
        std::filesystem::create_directories(Utf16ToUtf8(folder));
        std::ofstream(Utf16ToUtf8(folder) + "game.swf") << "FWS";
        ini::WriteString(folder + u"config.ini", u"main", u"name", u"game");
        ini::WriteString(folder + u"config.ini", u"main", u"swf", u"game.swf");
        return folder + u"game.swf";
    }

    std::unique_ptr<GPlayView> MakeView()
    {
        auto view = std::make_unique<GPlayView>(&m_commands, m_hosts);
        QWidget* window = view->Create(&m_pane);
        view->SetWindow(window);
        if (window != nullptr)
            window->resize(640, 480);
        return view;
    }

    qm::test::GTempFolder m_root;
    QWidget m_frame;
    qm::test::GRecordingCommandCallback m_commands{&m_frame};
    GInstallableFactory m_hosts;
    QWidget m_pane;
};

TEST_F(PlayViewInstallTest, WithoutPlayerTheInstallationIsOfferedOverTheFrameAndAgainForAGame)
{
    const std::u16string movie = AddGame(7);
    auto view = MakeView();
    ASSERT_NE(view->Window(), nullptr); // the view stays, the program goes on
    EXPECT_EQ(view->GameHost(), nullptr);
    EXPECT_NE(view->PlayBar().Window(), nullptr);
    EXPECT_EQ(m_hosts.owners, std::vector<QWidget*>{&m_frame});

    // Declined: the game cannot play, and the offer comes again.
    view->Show(true, {u"a"}, 7);
    EXPECT_EQ(view->GameHost(), nullptr);
    EXPECT_EQ(view->MoviePath(), movie);
    EXPECT_TRUE(m_hosts.played.empty());
    EXPECT_EQ(m_hosts.owners.size(), 2u);
}

TEST_F(PlayViewInstallTest, AfterTheInstallationTheNextGamePlays)
{
    AddGame(7);
    const std::u16string second = AddGame(8);
    m_hosts.installs = true; // the installer is started, and (here at once) installs
    auto view = MakeView();
    EXPECT_EQ(m_hosts.owners.size(), 1u);
    EXPECT_EQ(view->GameHost(), nullptr);

    view->Show(true, {u"b"}, 8);
    ASSERT_NE(view->GameHost(), nullptr);
    EXPECT_EQ(m_hosts.played, std::vector<std::u16string>{second});
    QWidget* game = view->GameHost()->Window();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(view->Window()->isAncestorOf(game));
    EXPECT_TRUE(game->isVisibleTo(view->Window()));
    EXPECT_EQ(m_hosts.owners.size(), 1u); // no further offer

    // The next game gets a fresh host, as usual.
    GGameHost* first = view->GameHost();
    view->Show(true, {u"a"}, 7);
    EXPECT_NE(view->GameHost(), first);
    EXPECT_EQ(m_hosts.played.size(), 2u);
}

TEST_F(PlayViewInstallTest, APlayerAtHandIsNeverOffered)
{
    AddGame(7);
    m_hosts.playerInstalled = true;
    auto view = MakeView();
    view->Show(true, {u"a"}, 7);
    EXPECT_NE(view->GameHost(), nullptr);
    EXPECT_TRUE(m_hosts.owners.empty());
}

TEST_F(PlayViewInstallTest, AGameArrivingWhileTheOfferIsOpenDoesNotOfferAgain)
{
    AddGame(7);
    auto view = MakeView();
    ASSERT_EQ(m_hosts.owners.size(), 1u);
    // The offer's dialog runs an event loop in which another play command
    // arrives.
    m_hosts.duringOffer = [&] { view->Load({u"a"}, 7); };
    view->Show(true, {u"a"}, 7);
    EXPECT_EQ(m_hosts.owners.size(), 2u);
    EXPECT_EQ(view->GameHost(), nullptr);
}

} // namespace
