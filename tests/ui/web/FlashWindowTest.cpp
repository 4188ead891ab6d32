// The game host on the real web engine with the real web player: movies from
// the sample catalogue play, pause and resume, switch their scaling while they
// run; movies stop at their last frame; shared objects stay with their game;
// broken movies are refused; the host's private origin serves nothing but its
// page, the player's files and its one current movie.

#include "ui/web/FlashWindow.h"

#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "storage/LocalPagesFlag.h"
#include "storage/StorageLayout.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ViewTestSupport.h"
#include "tests/support/WebTestSupport.h"
#include "ui/bars/PlayBar.h"
#include "ui/views/GameHost.h"
#include "ui/views/PlayView.h"
#include "ui/web/BrowserWindow.h"
#include "ui/web/MovieCheck.h"
#include "ui/web/MovieStop.h"
#include "ui/web/PlayerOrigin.h"
#include "ui/web/PlayerSaves.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtEndian>
#include <algorithm>
#include <cmath>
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

/// A movie written for these tests (tests/support/make_test_movies.py).
QString TestMovie(const char* name)
{
    return QStringLiteral(QUILLMOOR_TEST_MOVIES_DIR) + QString::fromLatin1(name);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

/// The tags of an uncompressed movie: {code, body}.
std::vector<std::pair<int, QByteArray>> TagsOf(const QByteArray& movie)
{
    std::vector<std::pair<int, QByteArray>> tags;
    const int bits = static_cast<uint8_t>(movie[8]) >> 3;
    qsizetype pos = 8 + (5 + 4 * bits + 7) / 8 + 4;
    while (pos + 2 <= movie.size())
    {
        const uint16_t header = qFromLittleEndian<quint16>(movie.constData() + pos);
        qsizetype length = header & 0x3f;
        pos += 2;
        if (length == 0x3f)
        {
            length = qFromLittleEndian<quint32>(movie.constData() + pos);
            pos += 4;
        }
        tags.emplace_back(header >> 6, movie.mid(pos, length));
        pos += length;
    }
    return tags;
}

/// A movie of the given tags (each {code, body}), ending with End.
QByteArray MovieOfTags(const std::vector<std::pair<int, QByteArray>>& tags, int frames, int version = 6)
{
    QByteArray movie = MakeMovie();
    movie = movie.left(8 + 9); // signature, rectangle of 16-bit fields (9 bytes)
    movie.append(static_cast<char>(0)).append(static_cast<char>(12));
    movie.append(static_cast<char>(frames & 0xff)).append(static_cast<char>(frames >> 8));
    for (const auto& [code, body] : tags)
    {
        QByteArray header(2, '\0');
        if (body.size() < 0x3f)
            qToLittleEndian<quint16>(static_cast<quint16>((code << 6) | body.size()), header.data());
        else
        {
            qToLittleEndian<quint16>(static_cast<quint16>((code << 6) | 0x3f), header.data());
            QByteArray length(4, '\0');
            qToLittleEndian<quint32>(static_cast<quint32>(body.size()), length.data());
            header.append(length);
        }
        movie.append(header).append(body);
    }
    movie.append("\0\0", 2);
    movie[3] = static_cast<char>(version);
    qToLittleEndian<quint32>(static_cast<quint32>(movie.size()), movie.data() + 4);
    return movie;
}

TEST(MovieStopTest, StopsTheRootTimelineAtItsLastFrame)
{
    const QByteArray stop("\x07\x00", 2);
    const QByteArray act1("\x96\x02\x00\x08\x00\x17\x00", 7); // push 0; pop
    const QByteArray act2(300, '\x00');                       // long tag
    const QByteArray shape("\x01\x00", 2);
    using Tags = std::vector<std::pair<int, QByteArray>>;
    const struct
    {
        const char* what;
        Tags tags;
        int frames;
        Tags expected; // empty: the movie is handed over as it is
    } cases[] = {
        {"one frame, no actions", {{1, {}}}, 1, {{12, stop}, {1, {}}}},
        {"stop goes ahead of the last frame's actions",
         {{2, shape}, {1, {}}, {26, shape}, {12, act1}, {12, act2}, {1, {}}},
         2,
         {{2, shape}, {1, {}}, {26, shape}, {12, stop}, {12, act1}, {12, act2}, {1, {}}}},
        {"actions of earlier frames stay",
         {{12, act1}, {1, {}}, {1, {}}},
         2,
         {{12, act1}, {1, {}}, {12, stop}, {1, {}}}},
        {"more frames in the file than declared: the declared last one",
         {{1, {}}, {1, {}}, {1, {}}},
         2,
         {{1, {}}, {12, stop}, {1, {}}, {1, {}}}},
        {"declared count of 0: the last frame shown", {{1, {}}, {1, {}}}, 0, {{1, {}}, {12, stop}, {1, {}}}},
        {"ActionScript 3 flag", {{69, QByteArray("\x08\0\0\0", 4)}, {1, {}}, {1, {}}}, 2, {}},
        {"script byte code tag", {{82, QByteArray("abc")}, {1, {}}}, 1, {}},
        {"no frame at all", {{9, QByteArray("\0\0\0", 3)}}, 1, {}},
    };
    for (const auto& c : cases)
    {
        const QByteArray movie = MovieOfTags(c.tags, c.frames);
        const QByteArray copy = StopAtLastFrame(movie);
        if (c.expected.empty())
        {
            EXPECT_EQ(copy, movie) << c.what;
            continue;
        }
        EXPECT_EQ(copy, MovieOfTags(c.expected, c.frames)) << c.what;
        EXPECT_TRUE(IsMovieData(copy)) << c.what;
        // Compressed movies come back uncompressed with the same content.
        EXPECT_EQ(StopAtLastFrame(Compressed(movie)), copy) << c.what;
    }

    // Not a movie, cut, LZMA: as they are.
    const QByteArray good = MovieOfTags({{1, {}}, {1, {}}}, 2);
    QByteArray lzma("ZWS\x0d\0\x10\0\0\x05\0\0\0\x5d\0\0\x10\0\x01\x02\x03\x04\x05", 22);
    QByteArray overlong = good;
    overlong.insert(good.size() - 2, QByteArray("\xff\x0f\xff\xff\xff\x7f", 6)); // tag past the end
    for (const QByteArray& other :
         {QByteArray("not a movie"), good.left(9), lzma, Compressed(good).left(20), overlong})
        EXPECT_EQ(StopAtLastFrame(other), other);

    // The test movie with 40 frames gets its stop at the start of frame 40.
    const auto tags = TagsOf(StopAtLastFrame(ReadAll(TestMovie("last_frame.swf"))));
    int shown = 0;
    int stopAt = -1;
    for (const auto& [code, body] : tags)
    {
        if (code == 1)
            ++shown;
        if (code == 12 && body == stop)
            stopAt = shown + 1;
    }
    EXPECT_EQ(shown, 40);
    EXPECT_EQ(stopAt, 40);
}

TEST(PlayerSavesTest, EachGameHasItsOwnStore)
{
    qm::test::GTempFolder root;
    storage::SetRootFolderForTest(root.Path16());
    const QString data = QString::fromStdU16String(storage::DataFolder());
    const QString outside = QString::fromStdString(root.Path()) + "elsewhere/m.swf";
    const struct
    {
        QString path;
        QString key; // empty: a movie key
    } cases[] = {
        {data + "123/123.swf", "game123"},
        {data + "123/sub/x.swf", "game123"},
        {data + "7/game.swf", "game7"},
        {data + "0/x.swf", {}},
        {data + "12a/x.swf", {}},
        {data + "x.swf", {}},
        {outside, {}},
    };
    for (const auto& c : cases)
    {
        const QString key = player::SaveKeyOf(c.path);
        if (c.key.isEmpty())
            EXPECT_TRUE(QRegularExpression("^movie-[0-9a-f]{16}$").match(key).hasMatch())
                << key.toStdString();
        else
            EXPECT_EQ(key, c.key) << c.path.toStdString();
        EXPECT_TRUE(player::IsSaveKey(key)) << key.toStdString();
        EXPECT_EQ(player::SaveKeyOf(c.path), key); // stable
    }
    EXPECT_NE(player::SaveKeyOf(outside), player::SaveKeyOf(outside + "2"));
    for (const char* bad : {"", "game", "game0", "../game1", "game1/../x", "movie-12", "Game1", "game1.json"})
        EXPECT_FALSE(player::IsSaveKey(bad)) << bad;

    // Writes land in the game's own store only.
    EXPECT_TRUE(player::WriteSave("game1", "localhost/movie.swf/a", QString("AAAA")));
    EXPECT_TRUE(player::WriteSave("game1", "localhost/movie.swf/b", QString("BBBB")));
    EXPECT_TRUE(player::WriteSave("game2", "localhost/movie.swf/a", QString("CCCC")));
    EXPECT_EQ(player::ReadSaves("game1").value("localhost/movie.swf/a").toString(), "AAAA");
    EXPECT_EQ(player::ReadSaves("game1").size(), 2);
    EXPECT_EQ(player::ReadSaves("game2").value("localhost/movie.swf/a").toString(), "CCCC");
    EXPECT_TRUE(player::WriteSave("game1", "localhost/movie.swf/a", std::nullopt));
    EXPECT_EQ(player::ReadSaves("game1").size(), 1);
    EXPECT_TRUE(player::WriteSave("game1", "localhost/movie.swf/none", std::nullopt)); // nothing to remove

    // Refused: bad keys and names, a store past its limit; the store stays.
    EXPECT_FALSE(player::WriteSave("../game1", "a", QString("x")));
    EXPECT_FALSE(player::WriteSave("game1", "", QString("x")));
    EXPECT_FALSE(player::WriteSave("game1", QString(2000, 'n'), QString("x")));
    EXPECT_FALSE(player::WriteSave("game1", "big", QString(player::kSaveStoreLimit, 'x')));
    EXPECT_EQ(player::ReadSaves("game1").size(), 1);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(root.Path()) + "saves/game1.json"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(root.Path()) + "game1.json"));

    // A damaged store reads as empty and is written anew.
    QFile damaged(player::SaveFile("game3"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{not json");
    damaged.close();
    EXPECT_TRUE(player::ReadSaves("game3").isEmpty());
    EXPECT_TRUE(player::WriteSave("game3", "a", QString("x")));
    EXPECT_EQ(player::ReadSaves("game3").size(), 1);
    storage::SetRootFolderForTest(std::nullopt);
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

    /// Starts collecting what the host's movie traces (from now on).
    static bool Listen(GGameHost& host)
    {
        return Eval(host,
                    "(function () { var p = document.getElementById('player'); if (!p) return false; "
                    "window.qmTraces = []; p.traceObserver = function (m) { qmTraces.push(String(m)); }; "
                    "return true; })()")
            .toBool();
    }

    static QStringList Traces(GGameHost& host) { return Eval(host, "window.qmTraces || []").toStringList(); }

    /// Listens to the movie once it plays, then waits for a trace that
    /// matches.
    static bool WaitForTrace(GGameHost& host, const QString& pattern, int ms = 20000)
    {
        const QRegularExpression re(pattern);
        return WaitFor(
            [&]
            {
                const QStringList traces = Traces(host);
                return std::any_of(traces.begin(), traces.end(),
                                   [&](const QString& t) { return re.match(t).hasMatch(); });
            },
            ms);
    }

    /// The number of the last "tick N" the movie traced; 0 before any.
    static int LastTick(GGameHost& host)
    {
        const QStringList traces = Traces(host);
        return traces.isEmpty() ? 0 : traces.last().section(' ', 1).toInt();
    }

    /// Plays the movie in the host and listens to it.
    bool PlayAndListen(GFlashWindow& host, const QString& path)
    {
        if (!host.PlayMovie(path.toStdU16String(), false))
            return false;
        const int generation = host.Generation();
        if (!WaitFor([&] { return State(host).value("generation").toInt() == generation; }) ||
            !WaitForState(host, "playing", 1))
            return false;
        return WaitFor([&] { return Listen(host); });
    }

    /// A game of the library: data/<id>/game.swf, a copy of `movie`.
    QString AddGame(int id, const QString& movie)
    {
        const QString folder = QString::fromStdString(m_root.Path()) + QStringLiteral("data/%1/").arg(id);
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile::remove(folder + "game.swf");
        EXPECT_TRUE(QFile::copy(movie, folder + "game.swf"));
        const std::u16string record = (folder + "config.ini").toStdU16String();
        ini::WriteString(record, u"main", u"name", u"game");
        ini::WriteString(record, u"main", u"swf", u"game.swf");
        return folder + "game.swf";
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

TEST_F(FlashWindowTest, FitToWindowKeepsTheMovieRunning)
{
    // A 200 x 500 stage in a 400 x 300 window: shown whole it is 120 x 300,
    // stretched it fills the window (x 400 / 120, y 1).
    ASSERT_TRUE(PlayAndListen(m_host, TestMovie("counter.swf")));
    ASSERT_TRUE(WaitFor([&] { return LastTick(m_host) >= 3; }));
    const int generation = m_host.Generation();
    const struct
    {
        bool fit;
        const char* scale;
        double x;
        double y;
    } steps[] = {{true, "exactFit", 400.0 / 120.0, 1.0},
                 {true, "exactFit", 400.0 / 120.0, 1.0},
                 {false, "showAll", 1.0, 1.0},
                 {true, "exactFit", 400.0 / 120.0, 1.0}};
    for (const auto& step : steps)
    {
        const int before = LastTick(m_host);
        m_host.SetFitToWindow(step.fit);
        EXPECT_EQ(m_host.FitsToWindow(), step.fit);
        ASSERT_TRUE(WaitForState(m_host, "playing", 1, step.scale)) << step.scale;
        const QVariantList stretch = State(m_host).value("stretch").toList();
        ASSERT_EQ(stretch.size(), 2);
        EXPECT_NEAR(stretch[0].toDouble(), step.x, 0.01) << step.scale;
        EXPECT_NEAR(stretch[1].toDouble(), step.y, 0.01) << step.scale;
        // The same movie counts on: a restarted one would start at 1 in a
        // player that no longer reports to this page's listener.
        EXPECT_TRUE(WaitFor([&] { return LastTick(m_host) >= before + 5; })) << step.scale;
        EXPECT_EQ(m_host.Generation(), generation);
    }
    const QStringList ticks = Traces(m_host);
    for (int i = 1; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i].section(' ', 1).toInt(), ticks[i - 1].section(' ', 1).toInt() + 1) << i;

    // The window's size changes the stretch of a stretched movie.
    m_window->resize(300, 300);
    EXPECT_TRUE(WaitFor(
        [&]
        {
            const QVariantList s = State(m_host).value("stretch").toList();
            return s.size() == 2 && std::abs(s[0].toDouble() - 300.0 / 120.0) < 0.01;
        }));

    // A movie loaded with the player reloaded first keeps the scaling.
    ASSERT_TRUE(m_host.PlayMovie(SampleMovie(1001).toStdU16String(), true));
    EXPECT_TRUE(WaitForState(m_host, "playing", 1, "exactFit"));
}

TEST_F(FlashWindowTest, MoviesStopAtTheirLastFrame)
{
    // 40 frames at 20 a second, no stop(): the last frame runs once and the
    // frames stop; plain and compressed alike.
    const QByteArray plain = ReadAll(TestMovie("last_frame.swf"));
    ASSERT_FALSE(plain.isEmpty());
    for (const QByteArray& movie : {plain, Compressed(plain)})
    {
        const QString path = WriteFile(movie.startsWith('C') ? "last_c.swf" : "last_f.swf", movie);
        ASSERT_TRUE(PlayAndListen(m_host, path));
        ASSERT_TRUE(WaitForTrace(m_host, "^last 1$")) << Traces(m_host).join(',').toStdString();
        qm::test::Settle(1500);
        const QStringList traces = Traces(m_host);
        EXPECT_EQ(traces.last(), "last 1") << traces.join(',').toStdString();
        EXPECT_EQ(traces.filter(QRegularExpression("^last")).size(), 1) << traces.join(',').toStdString();
        for (const QString& t : traces)
            EXPECT_LE(t.section(' ', 1).toInt(), 39) << t.toStdString();
        EXPECT_TRUE(State(m_host).value("state").toString() == "playing");
    }
}

TEST_F(FlashWindowTest, SharedObjectsStayWithTheirGame)
{
    const QString first = AddGame(7001, TestMovie("saves.swf"));
    const QString other = AddGame(7002, TestMovie("saves.swf"));
    const QString unflushed = AddGame(7003, TestMovie("saves_unflushed.swf"));
    const QString store = QString::fromStdString(m_root.Path()) + "saves/game7001.json";

    // Every run of game 7001, each in a fresh host, finds the count of the
    // one before; game 7002 starts from nothing.
    for (int run = 1; run <= 2; ++run)
    {
        QWidget parent;
        parent.resize(200, 150);
        parent.show(); // a page out of sight runs no frames
        GFlashWindow host(nullptr);
        ASSERT_NE(host.Create(&parent), nullptr);
        ASSERT_TRUE(PlayAndListen(host, first));
        EXPECT_TRUE(WaitForTrace(host, QStringLiteral("^runs %1$").arg(run)))
            << Traces(host).join(',').toStdString();
        EXPECT_TRUE(WaitFor([&] { return ReadAll(store).contains("localhost/movie.swf/quillmoor"); }));
    }
    ASSERT_TRUE(PlayAndListen(m_host, other));
    EXPECT_TRUE(WaitForTrace(m_host, "^runs 1$")) << Traces(m_host).join(',').toStdString();
    EXPECT_EQ(player::ReadSaves("game7001").size(), 1);

    // A movie that never writes its object out: the player writes it when
    // the host goes.
    for (int run = 1; run <= 2; ++run)
    {
        auto host = std::make_unique<GFlashWindow>(nullptr);
        ASSERT_NE(host->Create(&m_parent), nullptr);
        host->Window()->resize(200, 150);
        ASSERT_TRUE(PlayAndListen(*host, unflushed));
        EXPECT_TRUE(WaitForTrace(*host, QStringLiteral("^runs %1$").arg(run)))
            << Traces(*host).join(',').toStdString();
        const QString before =
            player::ReadSaves("game7003").value("localhost/movie.swf/quillmoor").toString();
        host.reset();
        EXPECT_TRUE(WaitFor(
            [&]
            {
                const QString now =
                    player::ReadSaves("game7003").value("localhost/movie.swf/quillmoor").toString();
                return !now.isEmpty() && now != before;
            }));
    }

    // Played again in the same host, the movie finds what the player wrote
    // for it when it went.
    for (int run = 3; run <= 4; ++run)
    {
        ASSERT_TRUE(PlayAndListen(m_host, unflushed));
        EXPECT_TRUE(WaitForTrace(m_host, QStringLiteral("^runs %1$").arg(run)))
            << Traces(m_host).join(',').toStdString();
    }

    // The page's storage is the current game's store: nothing of the other
    // games is in it, and a message that only looks like a save is dropped.
    ASSERT_TRUE(PlayAndListen(m_host, other));
    const QStringList keys = Eval(m_host, "Object.keys(window.localStorage)").toStringList();
    EXPECT_EQ(keys, QStringList{Eval(m_host, "location.hostname").toString() + "/movie.swf/quillmoor"});
    Eval(m_host, "console.log('quillmoor-save:0:' + JSON.stringify({k: 'game7001', n: 'x', v: 'forged'})); "
                 "console.log('quillmoor-save::' + JSON.stringify({k: 'game7001', n: 'x', v: 'forged'})); 1");
    qm::test::Settle(300);
    EXPECT_FALSE(player::ReadSaves("game7001").contains("x"));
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
    qm::test::GRecordingCommandCallback commands;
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

TEST_F(FlashWindowTest, TheNextGameTakesASpareHostWithNothingOfTheLast)
{
    AddGame(8001, TestMovie("counter.swf"));
    AddGame(8002, TestMovie("last_frame.swf"));
    qm::test::GRecordingCommandCallback commands;
    qm::test::GRecordingHandler handler;
    GBrowserWindowFactory hosts(&handler);
    GPlayView view(&commands, hosts);
    QWidget* window = view.Create(&m_parent);
    ASSERT_NE(window, nullptr);
    view.SetWindow(window);
    window->resize(400, 300);

    view.Show(true, {u"a"}, 8001);
    GGameHost* first = view.GameHost();
    ASSERT_TRUE(WaitForState(*first, "playing", 1));
    ASSERT_TRUE(WaitFor([&] { return Listen(*first); }));
    ASSERT_TRUE(WaitFor([&] { return LastTick(*first) >= 45; }));
    const QString firstMovie = player::MovieUrl(Eval(*first, "location.host").toString()).toString();
    // While a game plays, the next game's host loads its page but starts no
    // player: no second player runs beside the game.
    ASSERT_TRUE(WaitFor([&] { return view.SpareHost() != nullptr; }));
    GGameHost* pageOnly = view.SpareHost();
    EXPECT_FALSE(pageOnly->Window()->isVisible());
    ASSERT_TRUE(WaitFor([&] { return State(*pageOnly).value("state").toString() == "idle"; }));
    EXPECT_FALSE(State(*pageOnly).value("warm").toBool());
    EXPECT_FALSE(
        Eval(*pageOnly, "!!document.getElementById('player') || document.body.children.length > 1").toBool());

    // Leaving the view pauses the game and makes that spare host ready.
    view.Show(false, {}, 0);
    EXPECT_TRUE(WaitForState(*first, "playing", 0));
    GGameHost* spare = view.SpareHost();
    ASSERT_EQ(spare, pageOnly);
    EXPECT_FALSE(spare->Window()->isVisible());
    EXPECT_TRUE(WaitFor([&] { return State(*spare).value("warm").toBool(); }, 30000));
    EXPECT_EQ(State(*spare).value("state").toString(), "idle");
    EXPECT_FALSE(
        Eval(*spare, "!!document.getElementById('player') || document.body.children.length > 1").toBool());

    // Shown again without a new game: the game goes on, the spare goes.
    view.Show(true, {}, 0);
    EXPECT_TRUE(WaitForState(*first, "playing", 1));
    EXPECT_TRUE(WaitFor([&] { return view.SpareHost() == nullptr; }));
    EXPECT_EQ(view.GameHost(), first);

    // Left again, then the next game: it plays in the spare.
    view.Show(false, {}, 0);
    spare = view.SpareHost();
    ASSERT_NE(spare, nullptr);
    EXPECT_TRUE(WaitFor([&] { return State(*spare).value("warm").toBool(); }, 30000));
    // Each game is an origin of its own; the spare shares the renderer of
    // the game hosts, so no second renderer runs while the user chooses.
    EXPECT_NE(Eval(*spare, "location.origin").toString(), Eval(*first, "location.origin").toString());
    EXPECT_NE(PageOf(*spare)->renderProcessPid(), 0);
    EXPECT_EQ(PageOf(*spare)->renderProcessPid(), PageOf(*first)->renderProcessPid());
    view.Show(true, {u"b"}, 8002);
    ASSERT_EQ(view.GameHost(), spare);
    EXPECT_EQ(view.SpareHost(), nullptr);
    EXPECT_TRUE(spare->Window()->isVisible());
    ASSERT_TRUE(WaitForState(*spare, "playing", 1));
    ASSERT_TRUE(WaitFor([&] { return Listen(*spare); }));
    ASSERT_TRUE(WaitForTrace(*spare, "^last 1$")) << Traces(*spare).join(',').toStdString();
    // Its counter started from nothing: the first game's count (45 and
    // more) is nowhere in it.
    for (const QString& t : Traces(*spare))
        EXPECT_LE(t.section(' ', 1).toInt(), 39) << t.toStdString();
    // The first game's movie is not served to it (nor to anyone).
    EXPECT_FALSE(Request(*spare, firstMovie).startsWith("200:"));
    EXPECT_TRUE(Request(*spare, player::MovieUrl(Eval(*spare, "location.host").toString()).toString())
                    .startsWith("200:"));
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
