/*
 * Tests the per-game records kept under data/<id>/ in the storage root. It covers path targets,
 * whether a game counts as stored, listing and grouping the library by recent play, and the record
 * writes made when play or a download starts. A fixture points the storage root at a temporary
 * folder for each test and restores it afterwards. AddGame writes records as CRLF key=value lines
 * with the name in code page 936. The tests read files back after each call, so they pin both
 * return values and the bytes written.
 */
#include "storage/GameRecords.h"

#include "platform/Number.h"
#include "platform/Text.h"
#include "storage/LocalPagesFlag.h"
#include "storage/Settings.h"
#include "storage/SettingsKeys.h"
#include "storage/StorageLayout.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{

using namespace qm::storage;
using qm::Utf16ToUtf8;
using qm::Utf8ToUtf16;
using qm::test::GTempFolder;

// A fixed "now" in seconds, so the recent-play boundary of 691200 seconds (eight days) can be hit
// exactly.
constexpr int64_t kNow = 1765500000;

class GameRecordsTest : public ::testing::Test
{
protected:
    GTempFolder m_root;
    // TearDown clears the override so later tests do not use this fixture's folder.
    void SetUp() override { SetRootFolderForTest(m_root.Path16()); }
    void TearDown() override { SetRootFolderForTest(std::nullopt); }

    /// A game folder with a record (code page 936 bytes) and, optionally, its
    /// movie.
    void AddGame(const std::string& folder, const std::u16string& name, bool withMovie = true,
                 const std::string& time = "")
    {
        // The name is stored as code page 936 bytes, and the other keys name files inside the game
        // folder.
        std::string record = "[main]\r\nname=" + qm::ToAnsi(name) + "\r\nswf=" + folder +
                             ".swf\r\ngif=" + folder + "\r\ntxt=" + folder + ".html\r\n";
        if (!time.empty())
            record += "time=" + time + "\r\n";
        m_root.Write("data/" + folder + "/config.ini", record);
        if (withMovie)
            m_root.Write("data/" + folder + "/" + folder + ".swf", "FWS");
    }
};

TEST_F(GameRecordsTest, FolderAndTargets)
{
    // GameFolder is plain path arithmetic, while the movie and picture targets stay empty until
    // the game folder exists.
    EXPECT_EQ(GameFolder(1234), m_root.Path16() + u"data/1234/");
    EXPECT_EQ(MovieTarget(1234), u"");
    EXPECT_EQ(PictureTarget(1234), u"");
    m_root.MakeFolder("data/1234");
    EXPECT_EQ(MovieTarget(1234), m_root.Path16() + u"data/1234/1234.swf");
    EXPECT_EQ(DescriptionTarget(1234), m_root.Path16() + u"data/1234/1234.html");
    // The picture target has no extension.
    EXPECT_EQ(PictureTarget(1234), m_root.Path16() + u"data/1234/1234");
}

TEST_F(GameRecordsTest, IsStored)
{
    AddGame("1", u"坦克大战");
    AddGame("2", u"Snake", /*withMovie=*/false);
    AddGame("3", u"Snake");
    // Folders 4 and 5 have no record, one without and one with a movie file.
    m_root.MakeFolder("data/4");
    m_root.Write("data/5/5.swf", "FWS");

    struct TCase
    {
        const char* label;
        std::u16string name;
        int id;
        bool stored;
    };
    // A game counts as stored only when the record name matches exactly, case included, and the
    // movie file exists. An empty name never matches.
    const TCase cases[] = {
        {"complete", u"坦克大战", 1, true},
        {"movie missing", u"Snake", 2, false},
        {"name differs only in case", u"snake", 3, false},
        {"name exact", u"Snake", 3, true},
        {"other name", u"坦克", 1, false},
        {"folder without record", u"x", 4, false},
        {"movie without record", u"x", 5, false},
        {"no folder", u"x", 6, false},
        {"empty name never matches", u"", 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsStored(c.name, c.id), c.stored) << c.label;
}

TEST_F(GameRecordsTest, AnyNameADownloadStoresIsRecognisedAsStoredAfterwards)
{
    // Names of 300 and 401 characters exceed the 259 characters a record keeps.
    const std::u16string longName(300, u'长');
    const std::u16string longAscii = u"A" + std::u16string(400, u'b');
    struct TCase
    {
        const char* label;
        std::u16string name;
        std::u16string kept; ///< what the record gives back
    };
    // Spaces and quotes are kept as they are, and names are cut to 259 characters. Each CR or LF
    // becomes a space, and a character outside code page 936 becomes '?'.
    const TCase cases[] = {
        {"plain", u"Snake", u"Snake"},
        {"leading and trailing spaces", u"  Snake ", u"  Snake "},
        {"a tab around it", u"\tSnake\t", u"\tSnake\t"},
        {"double quotes around it", u"\"Snake\"", u"\"Snake\""},
        {"single quotes around it", u"'Snake'", u"'Snake'"},
        {"quotes and spaces", u" \"Snake\" ", u" \"Snake\" "},
        {"a quote on one side", u"\"Snake", u"\"Snake"},
        {"only a space", u" ", u" "},
        {"longer than a record keeps", longName, longName.substr(0, 259)},
        {"long, in ASCII", longAscii, longAscii.substr(0, 259)},
        {"a line break", u"Sna\r\nke", u"Sna  ke"},
        {"outside the code page", u"Snake \U0001F40D", u"Snake ?"},
    };
    int32_t id = 100;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        ++id;
        // IsStored must apply the same reduction, so the original name still matches the kept one.
        EXPECT_EQ(RecordedName(c.name), c.kept);
        ASSERT_TRUE(RecordDownloadStart(id, c.name, kNow, nullptr));
        // RecordDownloadStart writes only the record, so the movie is written here to make the
        // game complete.
        m_root.Write("data/" + std::to_string(id) + "/" + std::to_string(id) + ".swf", "FWS");
        EXPECT_EQ(StoredName(id), c.kept);
        // The second click on the same link plays the game instead of
        // downloading it again.
        EXPECT_TRUE(IsStored(c.name, id));
        EXPECT_FALSE(IsStored(u"x" + c.name, id));
    }
}

TEST_F(GameRecordsTest, StoredNameAndPaths)
{
    AddGame("7", u"推箱子。");
    m_root.Write("data/7/7.html", "<p>desc</p>");
    EXPECT_EQ(StoredName(7), u"推箱子。");
    EXPECT_EQ(MoviePath(7), m_root.Path16() + u"data/7/7.swf");
    EXPECT_EQ(DescriptionPath(7), m_root.Path16() + u"data/7/7.html");

    AddGame("8", u"Pong", /*withMovie=*/false);
    EXPECT_EQ(StoredName(8), u"Pong");
    // Unlike MovieTarget, MoviePath is empty when the movie file does not exist.
    EXPECT_EQ(MoviePath(8), u"");
    EXPECT_EQ(DescriptionPath(8), u""); // description file absent

    // With no record at all, both the name and the path are empty.
    EXPECT_EQ(StoredName(9), u"");
    EXPECT_EQ(MoviePath(9), u"");
}

TEST_F(GameRecordsTest, ListLibrarySkipsWhatCannotBePlayed)
{
    AddGame("100", u"Tetris");
    AddGame("abc", u"Named folder");
    AddGame("101", u"No movie", /*withMovie=*/false);
    m_root.MakeFolder("data/102");
    m_root.Write("data/103/config.ini", "[main]\r\nswf=103.swf\r\n"); // no name
    m_root.Write("data/103/103.swf", "FWS");
    m_root.Write("data/stray-file", "x");

    // Only folders with a named record and an existing movie are listed. Folder names need not be
    // numbers, and plain files in data/ are skipped. The listing order is not relied on, hence the
    // sort.
    auto entries = ListLibrary();
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.folderName < b.folderName; });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].folderName, u"100");
    EXPECT_EQ(entries[0].name, u"Tetris");
    EXPECT_EQ(entries[0].moviePath, m_root.Path16() + u"data/100/100.swf");
    EXPECT_EQ(entries[0].picturePath,
              m_root.Path16() + u"data/100/100"); // listed though the picture is missing
    EXPECT_EQ(entries[1].folderName, u"abc");
    EXPECT_EQ(entries[1].name, u"Named folder");
}

TEST_F(GameRecordsTest, ListLibraryOfAMissingDataFolderIsEmpty)
{
    EXPECT_TRUE(ListLibrary().empty());
}

TEST_F(GameRecordsTest, RecentGroupBoundary)
{
    struct TCase
    {
        const char* label;
        std::u16string time;
        bool recent;
    };
    // A game is recent if its time is missing or less than 691200 seconds before now. Future times
    // count as recent, and unreadable text parses as 0, which is long ago.
    const TCase cases[] = {
        {"never played", u"", true},
        {"just now", qm::TimeToText(kNow), true},
        {"7 days 86399 seconds ago", qm::TimeToText(kNow - 691199), true},
        {"8 days ago", qm::TimeToText(kNow - 691200), false},
        {"long ago", u"0", false},
        {"in the future", qm::TimeToText(kNow + 100 * 86400), true},
        {"garbage reads as 0", u"abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRecentlyPlayed(c.time, kNow), c.recent) << c.label;
}

TEST_F(GameRecordsTest, GroupLibraryKeepsOrder)
{
    // Each group keeps the input order. b has no time and c is 691199 seconds old, so both are
    // recent. a is exactly 691200 seconds old and d has time 1, so both are older.
    std::vector<TLibraryEntry> entries(4);
    entries[0].folderName = u"a";
    entries[0].time = qm::TimeToText(kNow - 691200);
    entries[1].folderName = u"b";
    entries[2].folderName = u"c";
    entries[2].time = qm::TimeToText(kNow - 691199);
    entries[3].folderName = u"d";
    entries[3].time = u"1";
    const auto groups = GroupLibrary(entries, kNow);
    ASSERT_EQ(groups.recent.size(), 2u);
    EXPECT_EQ(groups.recent[0].folderName, u"b");
    EXPECT_EQ(groups.recent[1].folderName, u"c");
    ASSERT_EQ(groups.older.size(), 2u);
    EXPECT_EQ(groups.older[0].folderName, u"a");
    EXPECT_EQ(groups.older[1].folderName, u"d");
}

TEST_F(GameRecordsTest, PlayStartMarksPagesStaleOnlyWhenTheGameMovesGroup)
{
    struct TCase
    {
        const char* label;
        std::string time; // "" = missing
        bool marks;
    };
    // An old time marks the pages stale and a recent one does not. A missing time also marks them,
    // even though IsRecentlyPlayed treats a missing time as recent.
    const TCase cases[] = {
        {"7 days 86399 seconds ago", std::to_string(kNow - 691199), false},
        {"8 days ago", std::to_string(kNow - 691200), true},
        {"never played", "", true},
    };
    int id = 20;
    for (const auto& c : cases)
    {
        AddGame(std::to_string(id), u"Game", true, c.time);
        // Clears the flag first so each case sees only the marking done by its own play start.
        TakeLocalPagesStale();
        const auto movie = RecordPlayStart(id, kNow);
        EXPECT_EQ(LocalPagesStale(), c.marks) << c.label;
        // The return value is the movie's full path, data/<id>/<id>.swf under the root.
        EXPECT_EQ(movie,
                  m_root.Path16() +
                      Utf8ToUtf16(std::to_string(id) + "/" + std::to_string(id) + ".swf").insert(0, u"data/"))
            << c.label;
        const auto record = GameRecordFile(id);
        // In every case the play time is written back to the record.
        EXPECT_EQ(qm::settings::ReadSetting(record, u"main", u"time", u""), qm::TimeToText(kNow)) << c.label;
        ++id;
    }
}

TEST_F(GameRecordsTest, PlayStartOnAFirstRunCreatesTheFolders)
{
    TakeLocalPagesStale();
    // With no record and no movie it returns empty, yet still creates the folder and record and
    // marks the pages stale.
    EXPECT_EQ(RecordPlayStart(55, kNow), u""); // no movie to play
    EXPECT_TRUE(std::filesystem::exists(m_root.Path() + "data/55/config.ini"));
    EXPECT_TRUE(LocalPagesStale());
}

TEST_F(GameRecordsTest, DownloadStartWritesTheRecordInOrder)
{
    // The callback fires once per file with its kind and target path. The record is read inside it
    // to capture what was already written at that moment.
    std::vector<std::pair<EGameFile, std::string>> started;
    std::vector<std::string> recordAtStart;
    ASSERT_TRUE(RecordDownloadStart(321, u"连连看 2_经典。", kNow,
                                    [&](EGameFile file, const std::u16string& target)
                                    {
                                        started.emplace_back(file, Utf16ToUtf8(target));
                                        recordAtStart.push_back(m_root.Read("data/321/config.ini"));
                                    }));
    const std::string folder = m_root.Path() + "data/321/";
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[0], std::make_pair(EGameFile::Description, folder + "321.html"));
    EXPECT_EQ(started[1], std::make_pair(EGameFile::Picture, folder + "321"));
    EXPECT_EQ(started[2], std::make_pair(EGameFile::Movie, folder + "321.swf"));
    // Each file name is recorded just before its download starts.
    const std::string name = qm::ToAnsi(u"连连看 2_经典。");
    EXPECT_EQ(recordAtStart[0], "[main]\r\nname=" + name + "\r\ntxt=321.html\r\n");
    EXPECT_EQ(recordAtStart[1], "[main]\r\nname=" + name + "\r\ntxt=321.html\r\ngif=321\r\n");
    // download_time appears only after all three files have been started.
    EXPECT_EQ(m_root.Read("data/321/config.ini"),
              "[main]\r\nname=" + name + "\r\ntxt=321.html\r\ngif=321\r\nswf=321.swf\r\ndownload_time=" +
                  std::to_string(kNow) + "\r\n");
    // Not stored until the movie exists.
    EXPECT_FALSE(IsStored(u"连连看 2_经典。", 321));
    m_root.Write("data/321/321.swf", "FWS");
    EXPECT_TRUE(IsStored(u"连连看 2_经典。", 321));
}

TEST_F(GameRecordsTest, DownloadStartOverwritesAnOldRecord)
{
    AddGame("77", u"Old name", true, "123");
    // A new download replaces the name but keeps the existing time key.
    ASSERT_TRUE(RecordDownloadStart(77, u"New name", kNow, nullptr));
    EXPECT_EQ(StoredName(77), u"New name");
    EXPECT_EQ(qm::settings::ReadSetting(GameRecordFile(77), u"main", u"time", u""), u"123");
}

TEST_F(GameRecordsTest, DownloadStartFailsWithoutAFolder)
{
    // A file named data takes the folder's place, so the call fails before any callback.
    m_root.Write("data", "a file where the data folder belongs");
    int calls = 0;
    EXPECT_FALSE(RecordDownloadStart(5, u"x", kNow, [&](EGameFile, const std::u16string&) { ++calls; }));
    EXPECT_EQ(calls, 0);
}

} // namespace
