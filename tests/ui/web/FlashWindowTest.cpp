// The game host on the real web engine with the real web player: movies from
// the sample catalogue play, pause and resume, switch their scaling; broken
// movies are refused; the host's private origin serves nothing but its page,
// the player's files and its one current movie.

#include "ui/web/FlashWindow.h"

#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "storage/LocalPagesFlag.h"
#include "storage/StorageLayout.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/ViewTestSupport.h"
#include "tests/ui/web/WebTestSupport.h"
#include "ui/GameHost.h"
#include "ui/PlayBar.h"
#include "ui/PlayView.h"
#include "ui/web/BrowserWindow.h"
#include "ui/web/MovieCheck.h"
#include "ui/web/PlayerOrigin.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtEndian>
#include <gtest/gtest.h>

namespace
{

using namespace qm;
using qm::test::GPageServer;
using qm::test::WaitFor;

/// A movie of the sample catalogue (a keyboard game).
QString SampleMovie(int id)
{
    return QStringLiteral(QUILLMOOR_SAMPLE_CATALOGUE_DIR) + QStringLiteral("game/%1.swf").arg(id);
}

/// The smallest movie: a stage of width x height pixels, a background
/// colour and one frame. `rectBits` 0 gives an empty stage.
QByteArray MakeMovie(int width = 400, int height = 300, bool emptyStage = false)
{
    const int bits = emptyStage ? 0 : 16;
    const int64_t fields[4] = {0, width * 20, 0, height * 20};
    QByteArray body;
    uint64_t acc = 0;
    int count = 0;
    auto put = [&](uint64_t value, int n)
    {
        for (int i = n - 1; i >= 0; --i)
        {
            acc = (acc << 1) | ((value >> i) & 1u);
            if (++count == 8)
            {
                body.append(static_cast<char>(acc));
                acc = 0;
                count = 0;
            }
        }
    };
    put(static_cast<uint64_t>(bits), 5);
    for (int64_t f : fields)
        put(static_cast<uint64_t>(f), bits);
    if (count > 0)
        put(0, 8 - count);
    body.append("\x00\x0c\x01\x00", 4);     // 12 frames a second, 1 frame
    body.append("\x43\x02\x20\x80\xc0", 5); // SetBackgroundColor
    body.append("\x40\x00\x00\x00", 4);     // ShowFrame, End
    QByteArray movie("FWS\x06\0\0\0\0", 8);
    movie.append(body);
    qToLittleEndian<quint32>(static_cast<quint32>(movie.size()), movie.data() + 4);
    return movie;
}

QByteArray Compressed(const QByteArray& plain)
{
    // qCompress puts the size in front (4 bytes); the movie wants the zlib
    // stream only.
    QByteArray movie = plain.left(8);
    movie[0] = 'C';
    movie.append(qCompress(plain.mid(8)).mid(4));
    return movie;
}

TEST(MovieCheckTest, TellsMoviesFromOtherFiles)
{
    const QByteArray good = MakeMovie();
    QByteArray badVersion = good;
    badVersion[3] = 0;
    QByteArray shortLength = good;
    qToLittleEndian<quint32>(8, shortLength.data() + 4);
    QByteArray lzma("ZWS\x0d\0\x10\0\0\x05\0\0\0\x5d\0\0\x10\0\x01\x02\x03\x04\x05", 22);
    const struct
    {
        const char* what;
        QByteArray data;
        bool movie;
    } cases[] = {
        {"plain movie", good, true},
        {"compressed movie", Compressed(good), true},
        {"LZMA movie with its stream", lzma, true},
        {"LZMA header cut short", lzma.left(16), false},
        {"empty file", QByteArray(), false},
        {"text", QByteArray("<html>not a movie</html>"), false},
        {"signature only", QByteArray("FWS"), false},
        {"version 0", badVersion, false},
        {"stored length not past the header", shortLength, false},
        {"empty stage", MakeMovie(400, 300, true), false},
        {"cut inside the stage rectangle", good.left(12), false},
        {"compressed, stream broken", Compressed(good).left(12), false},
        {"compressed signature over plain bytes", QByteArray("CWS").append(good.mid(3)), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsMovieData(c.data), c.movie) << c.what;
    EXPECT_FALSE(IsMovieFile(QStringLiteral("/nonexistent/movie.swf")));
    EXPECT_TRUE(IsMovieFile(SampleMovie(1001)));
}

/// A game host in a shown window of 400 x 300, and a way to read its page.
class FlashWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storage::SetRootFolderForTest(m_root.Path16());
        m_parent.resize(400, 300);
        m_parent.show();
        m_window = m_host.Create(&m_parent);
        ASSERT_NE(m_window, nullptr);
        m_window->resize(400, 300);
    }

    void TearDown() override { storage::SetRootFolderForTest(std::nullopt); }

    static QWebEnginePage* PageOf(GGameHost& host)
    {
        auto* view = qobject_cast<QWebEngineView*>(host.Window());
        return view != nullptr ? view->page() : nullptr;
    }

    /// The script's value in the host's page.
    static QVariant Eval(GGameHost& host, const QString& script)
    {
        bool done = false;
        QVariant result;
        PageOf(host)->runJavaScript(script,
                                    [&](const QVariant& value)
                                    {
                                        result = value;
                                        done = true;
                                    });
        EXPECT_TRUE(WaitFor([&] { return done; })) << script.toStdString();
        return result;
    }

    static QVariantMap State(GGameHost& host)
    {
        return Eval(host, QStringLiteral("window.qmState ? qmState() : null")).toMap();
    }

    /// Waits until the page reports the state (and, when given, the
    /// playing flag and the scale).
    static bool WaitForState(GGameHost& host, const QString& state, int playing = -1,
                             const QString& scale = {})
    {
        return WaitFor(
            [&]
            {
                const QVariantMap s = State(host);
                return s.value("state").toString() == state &&
                       (playing < 0 || s.value("playing").toBool() == (playing == 1)) &&
                       (scale.isEmpty() || s.value("scale").toString() == scale);
            },
            30000);
    }

    QString WriteFile(const QString& name, const QByteArray& data)
    {
        const QString path = QString::fromStdString(m_root.Path()) + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    /// Status and length of a synchronous request from the page.
    static QString Request(GGameHost& host, const QString& url)
    {
        return Eval(host, QStringLiteral(
                              "(function (u) { try { var x = new XMLHttpRequest(); x.open('GET', u, false); "
                              "x.send(); return x.status + ':' + x.responseText.length; } "
                              "catch (e) { return 'refused'; } })('%1')")
                              .arg(url))
            .toString();
    }

    qm::test::GTempFolder m_root;
    QWidget m_parent;
    GFlashWindow m_host{nullptr};
    QWidget* m_window = nullptr;
};

TEST_F(FlashWindowTest, SampleMoviePlaysPausesAndResumes)
{
    ASSERT_TRUE(m_host.PlayMovie(SampleMovie(1001).toStdU16String(), false));
    ASSERT_TRUE(WaitForState(m_host, "playing", 1)) << State(m_host).value("error").toString().toStdString();
    EXPECT_EQ(State(m_host).value("scale").toString(), "showAll");
    EXPECT_TRUE(Eval(m_host, "!!document.getElementById('player')").toBool());

    // Pausing twice, then resuming twice: each second call changes nothing.
    for (bool pause : {true, true, false, false})
    {
        m_host.PausePlayback(pause);
        EXPECT_TRUE(WaitForState(m_host, "playing", pause ? 0 : 1)) << pause;
    }

    // The same movie again loads it anew.
    const int generation = m_host.Generation();
    ASSERT_TRUE(m_host.PlayMovie(SampleMovie(1001).toStdU16String(), false));
    EXPECT_EQ(m_host.Generation(), generation + 1);
    EXPECT_TRUE(WaitFor([&] { return State(m_host).value("generation").toInt() == generation + 1; }));
    EXPECT_TRUE(WaitForState(m_host, "playing", 1));
}

TEST_F(FlashWindowTest, FitToWindowRestartsTheMovieStretched)
{
    ASSERT_TRUE(m_host.PlayMovie(SampleMovie(1003).toStdU16String(), false));
    ASSERT_TRUE(WaitForState(m_host, "playing", 1));
    const int generation = m_host.Generation();

    m_host.SetFitToWindow(true);
    EXPECT_TRUE(m_host.FitsToWindow());
    EXPECT_EQ(m_host.Generation(), generation + 1);
    EXPECT_TRUE(WaitForState(m_host, "playing", 1, "exactFit"));
    m_host.SetFitToWindow(true); // no change, no restart
    EXPECT_EQ(m_host.Generation(), generation + 1);

    m_host.SetFitToWindow(false);
    EXPECT_TRUE(WaitForState(m_host, "playing", 1, "showAll"));

    // A movie loaded with the player reloaded first keeps the scaling.
    m_host.SetFitToWindow(true);
    ASSERT_TRUE(m_host.PlayMovie(SampleMovie(1001).toStdU16String(), true));
    EXPECT_TRUE(WaitForState(m_host, "playing", 1, "exactFit"));
}

TEST_F(FlashWindowTest, BrokenMoviesAreRefusedAndTheCurrentOneGoesOn)
{
    ASSERT_TRUE(m_host.PlayMovie(SampleMovie(1001).toStdU16String(), false));
    ASSERT_TRUE(WaitForState(m_host, "playing", 1));
    const int generation = m_host.Generation();
    const QString files[] = {
        QString::fromStdString(m_root.Path()) + "missing.swf",
        WriteFile("empty.swf", QByteArray()),
        WriteFile("page.swf", "<html><script>alert(1)</script></html>"),
        WriteFile("cut.swf", MakeMovie().left(10)),
        WriteFile("stage.swf", MakeMovie(400, 300, true)),
    };
    for (const QString& file : files)
    {
        EXPECT_FALSE(m_host.PlayMovie(file.toStdU16String(), false)) << file.toStdString();
        EXPECT_FALSE(m_host.PlayMovie(file.toStdU16String(), true)) << file.toStdString();
    }
    EXPECT_EQ(m_host.Generation(), generation);
    qm::test::Settle(300);
    const QVariantMap state = State(m_host);
    EXPECT_EQ(state.value("generation").toInt(), generation);
    EXPECT_TRUE(state.value("playing").toBool());
    // The movie served is still the good one.
    const QString served =
        Request(m_host, player::MovieUrl(Eval(m_host, "location.host").toString()).toString());
    EXPECT_TRUE(served.startsWith(QStringLiteral("200:"))) << served.toStdString();
}

TEST_F(FlashWindowTest, HandMadeMoviesPlayPlainAndCompressed)
{
    for (const QByteArray& movie : {MakeMovie(), Compressed(MakeMovie(200, 500))})
    {
        const QString path = WriteFile(movie.startsWith('C') ? "c.swf" : "f.swf", movie);
        ASSERT_TRUE(m_host.PlayMovie(path.toStdU16String(), false));
        EXPECT_TRUE(WaitForState(m_host, "playing")) << State(m_host).value("error").toString().toStdString();
    }
}

TEST_F(FlashWindowTest, PrivateOriginServesOnlyThePlayerAndTheCurrentMovie)
{
    GPageServer server;
    server.Serve("/secret.html", "secret");
    const QString secret = WriteFile("secret.txt", "local secret");
    ASSERT_TRUE(m_host.PlayMovie(SampleMovie(1001).toStdU16String(), false));
    ASSERT_TRUE(WaitForState(m_host, "playing", 1));
    const QString origin = Eval(m_host, "location.origin").toString();
    EXPECT_TRUE(origin.startsWith(QStringLiteral("quillmoor-player://"))) << origin.toStdString();

    auto ok = [](const QString& answer) { return answer.startsWith(QStringLiteral("200:")); };
    // Served: the page, the player's script and the movie.
    for (const char* path : {"/player.html", "/ruffle/ruffle.js", "/movie.swf", "/movie.swf?n=7"})
        EXPECT_TRUE(ok(Request(m_host, origin + path)))
            << path << " " << Request(m_host, origin + path).toStdString();
    EXPECT_NE(Request(m_host, origin + "/movie.swf").mid(4).toInt(), 0);

    // Refused: everything else of the origin, local files, loopback servers.
    const QString refused[] = {
        origin + "/",
        origin + "/ruffle/",
        origin + "/ruffle/package.json",
        origin + "/ruffle/LICENSE_MIT",
        origin + "/ruffle/ruffle.js.map",
        origin + "/ruffle/../movie.swf/../../etc/passwd",
        origin + "/ruffle/%2e%2e%2fpackage.json",
        origin + "/ruffle/.hidden.js",
        origin + "/" + QFileInfo(secret).fileName(),
        origin + "/player.html/../../" + secret,
        QUrl::fromLocalFile(secret).toString(),
        QStringLiteral("file:///etc/passwd"),
        QString::fromStdString(server.Url("/secret.html")),
        QStringLiteral("quillmoor-player://gnosuchhost/movie.swf"),
    };
    for (const QString& url : refused)
    {
        const QString answer = Request(m_host, url);
        EXPECT_FALSE(ok(answer)) << url.toStdString() << " gave " << answer.toStdString();
    }
    EXPECT_TRUE(server.requests.empty());

    // Another host's origin gives this page nothing, and a host that is gone
    // serves nothing at all.
    QWidget otherParent;
    auto other = std::make_unique<GFlashWindow>(nullptr);
    ASSERT_NE(other->Create(&otherParent), nullptr);
    ASSERT_TRUE(other->PlayMovie(SampleMovie(1003).toStdU16String(), false));
    ASSERT_TRUE(WaitForState(*other, "playing"));
    const QString otherOrigin = Eval(*other, "location.origin").toString();
    EXPECT_NE(otherOrigin, origin);
    EXPECT_FALSE(ok(Request(m_host, otherOrigin + "/movie.swf")));
    other.reset();
    EXPECT_FALSE(ok(Request(m_host, otherOrigin + "/player.html")));
}

TEST_F(FlashWindowTest, PageCannotNavigateAway)
{
    ASSERT_TRUE(m_host.PlayMovie(SampleMovie(1001).toStdU16String(), false));
    ASSERT_TRUE(WaitForState(m_host, "playing", 1));
    const QString before = Eval(m_host, "location.href").toString();
    Eval(m_host, "location.href = 'file:///etc/passwd'; window.open('file:///etc/hosts'); 1");
    qm::test::Settle(500);
    EXPECT_EQ(Eval(m_host, "location.href").toString(), before);
    EXPECT_TRUE(State(m_host).value("playing").toBool());
}

TEST_F(FlashWindowTest, ADeadRendererRestartsTheMovieAtMostOnceInTenSeconds)
{
    ASSERT_TRUE(m_host.PlayMovie(SampleMovie(1001).toStdU16String(), false));
    ASSERT_TRUE(WaitForState(m_host, "playing", 1));
    const int generation = m_host.Generation();
    // Chromium's own crash page is not an address the player page may load,
    // so the renderer is reported dead as the web engine would.
    emit PageOf(m_host)->renderProcessTerminated(QWebEnginePage::CrashedTerminationStatus, 11);
    EXPECT_TRUE(WaitFor([&] { return m_host.CrashRestarts() == 1; }));
    EXPECT_EQ(m_host.Generation(), generation + 1);
    EXPECT_TRUE(WaitForState(m_host, "playing", 1));

    emit PageOf(m_host)->renderProcessTerminated(QWebEnginePage::CrashedTerminationStatus, 11);
    qm::test::Settle(300);
    EXPECT_EQ(m_host.CrashRestarts(), 1);
    EXPECT_EQ(m_host.Generation(), generation + 1);
}

TEST_F(FlashWindowTest, PlayViewPlaysEachGameInAFreshHostAndReplaysTheLast)
{
    // Two games of the library with sample movies.
    for (int id : {1001, 1003})
    {
        const QString folder = QString::fromStdString(m_root.Path()) + QStringLiteral("data/%1/").arg(id);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(SampleMovie(id), folder + "game.swf"));
        const std::u16string record = (folder + "config.ini").toStdU16String();
        ini::WriteString(record, u"main", u"name", u"game");
        ini::WriteString(record, u"main", u"swf", u"game.swf");
    }
    qm::test::GRecordingCommands commands;
    qm::test::GRecordingHandler handler;
    GBrowserWindowFactory hosts(&handler);
    GPlayView view(&commands, hosts);
    QWidget* window = view.Create(&m_parent);
    ASSERT_NE(window, nullptr);
    view.SetWindow(window);
    window->resize(400, 300);
    GGameHost* first = view.GameHost();
    ASSERT_NE(first, nullptr);

    view.Show(true, {u"a"}, 1001);
    EXPECT_EQ(view.GameHost(), first);
    ASSERT_TRUE(WaitForState(*view.GameHost(), "playing", 1));

    view.Show(true, {u"b"}, 1003);
    GGameHost* second = view.GameHost();
    ASSERT_NE(second, first);
    ASSERT_TRUE(WaitForState(*second, "playing", 1));
    EXPECT_EQ(second->Window()->parentWidget(), window);
    EXPECT_EQ(window->findChildren<QWebEngineView*>().size(), 1); // the old host is gone
    const QString host = Eval(*second, "location.host").toString();
    EXPECT_TRUE(Request(*second, player::MovieUrl(host).toString()).startsWith("200:"));

    // Pause through the play bar's callback, then replay the second game.
    view.PlayBar().OnCommand(GPlayBar::kPauseId);
    EXPECT_TRUE(WaitForState(*second, "playing", 0));
    const int generation = State(*second).value("generation").toInt();
    view.PlayBar().SetReplayQuestion([](QWidget*) { return true; });
    view.PlayBar().OnCommand(GPlayBar::kReplayId);
    EXPECT_EQ(view.GameHost(), second);
    EXPECT_TRUE(WaitFor([&] { return State(*second).value("generation").toInt() == generation + 1; }));
    EXPECT_TRUE(WaitForState(*second, "playing", 1));

    // Full screen stretches the current game.
    view.SetFullScreen(true);
    EXPECT_TRUE(WaitForState(*second, "playing", 1, "exactFit"));
}

TEST(FlashWindowLifeTest, ControlsWithoutWindowDoNothing)
{
    GFlashWindow host(nullptr);
    EXPECT_EQ(host.Create(nullptr), nullptr);
    EXPECT_FALSE(host.PlayMovie(SampleMovie(1001).toStdU16String(), false));
    host.PausePlayback(true);
    host.SetFitToWindow(true);
    host.Focus();
    EXPECT_EQ(host.Generation(), 0);

    // Once Qt has destroyed the window with its parent, nothing happens.
    auto parent = std::make_unique<QWidget>();
    ASSERT_NE(host.Create(parent.get()), nullptr);
    EXPECT_EQ(host.Create(parent.get()), nullptr); // only once
    parent.reset();
    EXPECT_EQ(host.Window(), nullptr);
    EXPECT_FALSE(host.PlayMovie(SampleMovie(1001).toStdU16String(), false));
    host.PausePlayback(false);
    host.SetFitToWindow(false);
    host.Focus();
}

TEST(PlayerFolderTest, InstalledPlayerComesFirst)
{
    qm::test::GTempFolder root;
    storage::SetRootFolderForTest(root.Path16());
    const QString built = player::PlayerFolder();
    EXPECT_TRUE(QFileInfo::exists(built + "ruffle.js")) << built.toStdString();
    const QString installed = QString::fromStdString(root.Path()) + "player/";
    ASSERT_TRUE(QDir().mkpath(installed));
    EXPECT_EQ(player::PlayerFolder(), built); // no player there yet
    QFile::copy(built + "ruffle.js", installed + "ruffle.js");
    EXPECT_EQ(player::PlayerFolder(), installed);
    storage::SetRootFolderForTest(std::nullopt);
}

} // namespace
