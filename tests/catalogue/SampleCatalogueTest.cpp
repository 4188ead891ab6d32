// The sample catalogue the build makes: its game list, and every movie,
// picture and description parsed back; the setup package and the player
// installer run for real in temporary folders.

#include "CatalogueProcess.h"
#include "SampleServerSuite.h"
#include "catalogue/CatalogueData.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>

namespace qm::test
{
namespace
{

using catalogue::GCatalogueData;
using catalogue::TGame;

// Builds an unsigned value from `bytes` bytes stored least significant first at `at`, reading from
// the last byte down; the bytes 34 12 give 0x1234. `std::string::at` throws `std::out_of_range`
// past the end, which both readers below catch and turn into their error text.
uint32_t Le(const std::string& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<size_t>(i)));
    return v;
}

// ------------------------------------------------------------------- SWF

struct TSwf
{
    std::string error; ///< empty when the movie is well formed
    int version = 0;
    int width = 0;  ///< pixels
    int height = 0; ///< pixels
    int frameCount = 0;
    int showFrames = 0;
    int movedPlacements = 0;     ///< PlaceObject2 with the move flag
    bool keyboardScript = false; ///< a frame script calling Key.isDown
};

// Walks an uncompressed SWF movie tag by tag and keeps the facts the tests check; the first broken
// rule stops it, and its message lands in `error`. Character ids are collected over the whole
// movie, sprites included, so a placement may refer to any character defined earlier.
class GSwfReader
{
public:
    explicit GSwfReader(const std::string& bytes) : m_b(bytes) {}

    // Any exception from parsing becomes the error text, so a caller sees a filled `TSwf` whether
    // or not the movie was whole.
    TSwf Read()
    {
        try
        {
            ReadMovie();
        }
        catch (const std::exception& e)
        {
            m_swf.error = e.what();
        }
        return m_swf;
    }

private:
    // Throws, so every check below ends the parse where it fails.
    void Fail(const std::string& what) { throw std::runtime_error(what); }

    // Checks, in order: the signature, that the stored length equals the real size, the frame
    // rectangle, a nonzero frame rate, the leading FileAttributes tag from version 8 on, and the
    // header's frame count against the ShowFrame tags.
    void ReadMovie()
    {
        if (m_b.size() < 8 || m_b.substr(0, 3) != "FWS")
            Fail("no FWS signature");
        m_swf.version = static_cast<unsigned char>(m_b[3]);
        // A cut-off or padded file fails here before any tag is read.
        if (Le(m_b, 4, 4) != m_b.size())
            Fail("the file length field is " + std::to_string(Le(m_b, 4, 4)) + ", the file " +
                 std::to_string(m_b.size()));
        size_t pos = 8;
        // The top 5 bits of byte 8 give the width of each of the four rectangle fields; those
        // fields start right after them, at bit 8*8+5.
        int nbits = static_cast<unsigned char>(m_b.at(pos)) >> 3;
        int64_t fields[4];
        size_t bit = pos * 8 + 5;
        for (int64_t& f : fields)
        {
            f = SignedBits(bit, nbits);
            bit += static_cast<size_t>(nbits);
        }
        // Rounds up to the next whole byte. With 15-bit fields the rectangle takes 5+60 = 65 bits,
        // which is 9 bytes, so the frame rate starts at byte 17.
        pos = (bit + 7) / 8;
        // The rectangle must start at 0,0 and have a positive size.
        if (fields[0] != 0 || fields[2] != 0 || fields[1] <= 0 || fields[3] <= 0)
            Fail("odd frame rectangle");
        // Rectangle values are in twentieths of a pixel, so 11000 gives the 550 the tests expect.
        m_swf.width = static_cast<int>(fields[1] / 20);
        m_swf.height = static_cast<int>(fields[3] / 20);
        if (Le(m_b, pos, 2) == 0)
            Fail("frame rate 0");
        m_swf.frameCount = static_cast<int>(Le(m_b, pos + 2, 2));
        pos += 4;
        // The first tag header's upper 10 bits are its code.
        if (m_swf.version >= 8 && (Le(m_b, pos, 2) >> 6) != 69)
            Fail("version 8 wants FileAttributes first");
        // Tags run from just after the frame count to the last byte of the file.
        m_swf.showFrames = ReadTags(pos, m_b.size(), true);
        if (m_swf.showFrames != m_swf.frameCount)
            Fail("header says " + std::to_string(m_swf.frameCount) + " frames, ShowFrame tags " +
                 std::to_string(m_swf.showFrames));
    }

    // Reads `n` bits, most significant first, starting at bit index `bit`, and sign-extends them.
    // With n = 4, the bits 1110 give 14, and because the top bit is set the result is 14 - 16 =
    // -2. A width of 0 gives 0.
    int64_t SignedBits(size_t bit, int n) const
    {
        if (n == 0)
            return 0;
        uint64_t v = 0;
        // Bit 0 of each byte is its highest bit, hence 7 - bit % 8.
        for (int i = 0; i < n; ++i, ++bit)
            v = (v << 1) | ((static_cast<unsigned char>(m_b.at(bit / 8)) >> (7 - bit % 8)) & 1u);
        if (v & (uint64_t{1} << (n - 1)))
            return static_cast<int64_t>(v) - (int64_t{1} << n);
        return static_cast<int64_t>(v);
    }

    /// Reads tags from pos to end (which must close with End); returns the
    /// number of ShowFrame tags.
    int ReadTags(size_t pos, size_t end, bool topLevel)
    {
        int frames = 0;
        while (true)
        {
            if (pos + 2 > end)
                Fail("tags run past their end");
            // A tag header holds the code in its upper 10 bits and the length in its lower 6. For
            // example, 0x0040 is code 1 with length 0.
            uint32_t header = Le(m_b, pos, 2);
            uint32_t code = header >> 6;
            size_t length = header & 0x3F;
            pos += 2;
            // A length of 0x3F means the real length follows as 4 more bytes.
            if (length == 0x3F)
            {
                length = Le(m_b, pos, 4);
                pos += 4;
            }
            if (pos + length > end)
                Fail("tag " + std::to_string(code) + " runs past the end");
            switch (code)
            {
            // The End tag must sit exactly at `end`. For a sprite that is the close of its own
            // body, so stray bytes after it fail.
            case 0:
                if (pos != end)
                    Fail("bytes after the End tag");
                return frames;
            case 1:
                ++frames;
                break;
            case 2: // DefineShape
                Define(Le(m_b, pos, 2));
                break;
            // A sprite body begins with its id and its own frame count (4 bytes). Its tags are
            // read as a nested list bounded by the sprite's length, and only one level of nesting
            // is allowed.
            case 39: // DefineSprite
            {
                if (!topLevel)
                    Fail("sprite inside a sprite");
                Define(Le(m_b, pos, 2));
                int spriteFrames = static_cast<int>(Le(m_b, pos + 2, 2));
                if (ReadTags(pos + 4, pos + length, false) != spriteFrames)
                    Fail("sprite frame count differs from its ShowFrame tags");
                break;
            }
            case 26: // PlaceObject2
            {
                // The byte after the flags holds two bytes of depth, so when flag 0x02 is set the
                // character id sits at pos + 3.
                unsigned flags = static_cast<unsigned char>(m_b.at(pos));
                if (flags & 0x02)
                {
                    uint32_t id = Le(m_b, pos + 3, 2);
                    if (m_defined.count(id) == 0)
                        Fail("PlaceObject2 of undefined character " + std::to_string(id));
                }
                if (flags & 0x01)
                    ++m_swf.movedPlacements;
                break;
            }
            case 12: // DoAction
                ReadActions(pos, pos + length);
                break;
            default:
                break;
            }
            pos += length;
        }
    }

    void Define(uint32_t id)
    {
        if (!m_defined.insert(id).second)
            Fail("character " + std::to_string(id) + " defined twice");
    }

    // Reads one frame script. Codes below 0x80 are a single byte; higher codes carry a 2-byte
    // length and that many bytes of data. Code 0 ends the script, and it must be the last byte of
    // the tag.
    void ReadActions(size_t pos, size_t end)
    {
        std::string strings;
        while (true)
        {
            if (pos >= end)
                Fail("actions without their end");
            unsigned code = static_cast<unsigned char>(m_b[pos++]);
            if (code == 0)
                break;
            if (code >= 0x80)
            {
                size_t length = Le(m_b, pos, 2);
                pos += 2;
                if (pos + length > end)
                    Fail("action runs past its tag");
                // The data of every 0x96 action is concatenated, and that text is what the
                // keyboard test below searches.
                if (code == 0x96)
                    strings += m_b.substr(pos, length);
                if (code == 0x9D || code == 0x99)
                {
                    // For 0x9D and 0x99 the first two data bytes are a signed offset from the end
                    // of the action. An offset of -10 after an action ending at 200 aims at 190,
                    // which must stay below `end`.
                    auto offset = static_cast<int16_t>(Le(m_b, pos, 2));
                    int64_t target = static_cast<int64_t>(pos + length) + offset;
                    if (target < 0 || static_cast<size_t>(target) >= end)
                        Fail("branch out of its script");
                }
                pos += length;
            }
        }
        if (pos != end)
            Fail("bytes after the end of actions");
        // Both words must appear somewhere in the pushed data, in either order and possibly in
        // different actions.
        if (strings.find("isDown") != std::string::npos && strings.find("Key") != std::string::npos)
            m_swf.keyboardScript = true;
    }

    // Only a reference is kept, so the bytes must outlive the reader; the tests use it as a
    // temporary within one expression.
    const std::string& m_b;
    TSwf m_swf;
    // Shared by every tag list, so an id defined both inside and outside a sprite counts as
    // defined twice.
    std::set<uint32_t> m_defined;
};

// ------------------------------------------------------------------- GIF

struct TGif
{
    std::string error;
    int width = 0;
    int height = 0;
    size_t pixels = 0;
};

// Checks a single-image GIF and decodes its LZW data to count the pixels. Any failure, including
// an out-of-range `at`, becomes `error`.
TGif ReadGif(const std::string& b)
{
    TGif gif;
    try
    {
        if (b.substr(0, 6) != "GIF89a" && b.substr(0, 6) != "GIF87a")
            throw std::runtime_error("no GIF signature");
        gif.width = static_cast<int>(Le(b, 6, 2));
        gif.height = static_cast<int>(Le(b, 8, 2));
        unsigned flags = static_cast<unsigned char>(b.at(10));
        // With the global colour table flag set, the table holds 2^(n+1) entries. Flags 0xF7 give
        // 256 colours and 768 table bytes. Without the flag, colours is 0, so any decoded pixel
        // fails the check further down.
        size_t colours = (flags & 0x80) ? size_t{1} << ((flags & 7) + 1) : 0;
        // 13 covers the 6-byte signature and the 7-byte screen descriptor.
        size_t pos = 13 + 3 * colours;
        if (b.at(pos) != 0x2C)
            throw std::runtime_error("no image descriptor");
        // The image descriptor stores its width and height 5 and 7 bytes after its 0x2C marker,
        // and the image must fill the whole screen.
        if (Le(b, pos + 5, 2) != static_cast<uint32_t>(gif.width) ||
            Le(b, pos + 7, 2) != static_cast<uint32_t>(gif.height))
            throw std::runtime_error("image size differs from the screen");
        pos += 10;
        int minSize = static_cast<unsigned char>(b.at(pos++));
        std::string data;
        // Data comes in sub-blocks, each a length byte and that many bytes, until a zero-length
        // block. They are joined into one bit stream.
        while (b.at(pos) != 0)
        {
            size_t n = static_cast<unsigned char>(b[pos]);
            data += b.substr(pos + 1, n);
            pos += 1 + n;
        }
        // After the zero block only the trailer byte may follow, and it must be the file's last
        // byte.
        if (b.at(pos + 1) != 0x3B || pos + 2 != b.size())
            throw std::runtime_error("no trailer");

        // LZW
        const uint32_t clear = 1u << minSize, stop = clear + 1;
        // Entries are the pixel strings of the codes. The first `clear` codes are single pixels,
        // and the two empty entries hold the places of the clear and stop codes, so new entries
        // start at clear + 2.
        std::vector<std::string> table;
        auto reset = [&]
        {
            table.clear();
            for (uint32_t i = 0; i < clear; ++i)
                table.emplace_back(1, static_cast<char>(i));
            table.emplace_back();
            table.emplace_back();
        };
        reset();
        // Codes start one bit wider than the minimum size. With minSize 2, codes are 3 bits wide,
        // clear is 4, stop is 5, and the first new entry is 6.
        int size = minSize + 1;
        size_t bit = 0;
        std::string prev, out;
        bool first = true;
        while (true)
        {
            if (bit + static_cast<size_t>(size) > data.size() * 8)
                throw std::runtime_error("image data ends without its end code");
            uint32_t code = 0;
            // Codes are packed least significant bit first, unlike the SWF rectangle.
            for (int i = 0; i < size; ++i, ++bit)
                code |= ((static_cast<unsigned char>(data[bit / 8]) >> (bit % 8)) & 1u) << i;
            if (code == clear)
            {
                reset();
                size = minSize + 1;
                first = true;
                continue;
            }
            if (code == stop)
                break;
            std::string entry;
            // A code one past the table is the case where the entry being made is used at once: it
            // is the previous string plus its own first pixel. That case cannot be the first code
            // after a clear.
            if (code < table.size())
                entry = table[code];
            else if (code == table.size() && !first)
                entry = prev + prev[0];
            else
                throw std::runtime_error("bad code");
            // Each code after the first adds the previous string plus the first pixel of this one.
            if (!first)
                table.push_back(prev + entry[0]);
            for (char c : entry)
                if (static_cast<unsigned char>(c) >= colours)
                    throw std::runtime_error("pixel outside the colour table");
            out += entry;
            prev = entry;
            first = false;
            // The width grows once the table fills the current width: with 3-bit codes, the 8th
            // entry moves reading to 4 bits. The width stops growing at 12 bits.
            if (table.size() == (1u << size) && size < 12)
                ++size;
        }
        gif.pixels = out.size();
    }
    catch (const std::exception& e)
    {
        gif.error = e.what();
    }
    return gif;
}

// ----------------------------------------------------------------- tests

class SampleCatalogueTest : public ::testing::Test
{
protected:
    // Shared across the tests through the function-local static in `SampleGames`, so the list is
    // parsed once.
    static const GCatalogueData& Data() { return SampleGames(); }
};

TEST_F(SampleCatalogueTest, GameListCoversEveryCategoryAndAwkwardNames)
{
    const std::vector<TGame>& games = Data().Games();
    EXPECT_TRUE(Data().Problems().empty());
    EXPECT_GE(games.size(), 30u);
    std::set<int> categories;
    bool period = false, space = false, underscore = false, longName = false;
    for (const TGame& game : games)
    {
        categories.insert(game.category);
        // The list must include names with the ideographic full stop, a space, an underscore and
        // more than 8 UTF-16 units.
        period = period || game.name.find(u'。') != std::u16string::npos;
        space = space || game.name.find(u' ') != std::u16string::npos;
        underscore = underscore || game.name.find(u'_') != std::u16string::npos;
        longName = longName || game.name.size() > 8;
        // Chinese names that have a code page 936 form.
        EXPECT_EQ(FromAnsi(ToAnsi(game.name)), game.name);
        // More code page 936 bytes than UTF-16 units means at least one character takes two bytes,
        // so each name holds at least one non-ASCII character.
        EXPECT_GT(ToAnsi(game.name).size(), game.name.size()) << game.id;
    }
    EXPECT_EQ(categories.size(), static_cast<size_t>(catalogue::kCategoryCount));
    EXPECT_TRUE(period && space && underscore && longName);
    // The served list is the committed one, less the generator's columns.
    EXPECT_EQ(GCatalogueData::Parse(ReadAll(QUILLMOOR_SAMPLE_GAMES_SOURCE)).Games().size(), games.size());
}

TEST_F(SampleCatalogueTest, EveryMovieParsesBack)
{
    // Holds the movie bytes, so identical keyboard movies under different ids count once.
    std::set<std::string> keyboardGames;
    int animations = 0;
    for (const TGame& game : Data().Games())
    {
        SCOPED_TRACE(game.id);
        std::string bytes = ReadAll(SampleCatalogue() + "game/" + std::to_string(game.id) + ".swf");
        TSwf swf = GSwfReader(bytes).Read();
        EXPECT_EQ(swf.error, "");
        EXPECT_GE(swf.version, 8);
        EXPECT_EQ(swf.width, 550);
        EXPECT_EQ(swf.height, 400);
        EXPECT_GT(swf.frameCount, 1);
        // A movie with a keyboard script is not also counted as an animation. A movie counts as
        // animated when it has at least as many moving placements as frame changes.
        if (swf.keyboardScript)
            keyboardGames.insert(bytes);
        else if (swf.movedPlacements >= swf.frameCount - 1)
            ++animations;
    }
    EXPECT_GE(keyboardGames.size(), 3u); // at least three different keyboard games
    EXPECT_GE(animations, 10);
}

TEST_F(SampleCatalogueTest, SwfReaderRejectsDamagedMovies)
{
    // Each damaged copy below breaks one check of `ReadMovie`. The truncated and wrong-length
    // copies fail the length comparison, and the compressed copy fails the signature.
    std::string good = ReadAll(SampleCatalogue() + "game/1001.swf");
    ASSERT_EQ(GSwfReader(good).Read().error, "");
    std::string truncated = good.substr(0, good.size() - 10);
    std::string wrongLength = good;
    wrongLength[4] = static_cast<char>(wrongLength[4] + 1);
    std::string compressed = good;
    compressed[0] = 'C';
    std::string wrongFrames = good;
    // Assumes a 9-byte rectangle (field widths of 15 or 16 bits), so the frame count's low byte is
    // at 8 + 9 + 2.
    wrongFrames[8 + 9 + 2] = static_cast<char>(wrongFrames[8 + 9 + 2] + 1); // header's frame count, low byte
    for (const std::string& bad : {truncated, wrongLength, compressed, wrongFrames})
        EXPECT_NE(GSwfReader(bad).Read().error, "");
}

TEST_F(SampleCatalogueTest, EveryPictureIsAWholeGif)
{
    for (const TGame& game : Data().Games())
    {
        TGif gif = ReadGif(ReadAll(SampleCatalogue() + "falshimg/" + std::to_string(game.id) + ".gif"));
        EXPECT_EQ(gif.error, "") << game.id;
        EXPECT_EQ(gif.width, 120);
        EXPECT_EQ(gif.height, 90);
        EXPECT_EQ(gif.pixels, 120u * 90u) << game.id;
    }
}

TEST_F(SampleCatalogueTest, EveryDescriptionIsACodePage936Page)
{
    for (const TGame& game : Data().Games())
    {
        std::string text = ReadAll(SampleCatalogue() + "text/" + std::to_string(game.id) + ".txt");
        EXPECT_NE(text.find("<meta charset=\"gbk\">"), std::string::npos) << game.id;
        // Decoding and encoding again must give back the same bytes, so the file holds only valid
        // code page 936 text.
        EXPECT_EQ(ToAnsi(FromAnsi(text)), text) << game.id;
        EXPECT_NE(text.find(ToAnsi(catalogue::CategoryName(game.category))), std::string::npos) << game.id;
        // Only names without <, >, & or a double quote are looked for verbatim in the page.
        if (game.name.find_first_of(u"<>&\"") == std::u16string::npos)
        {
            EXPECT_NE(text.find(ToAnsi(game.name)), std::string::npos) << game.id;
        }
    }
}

int Shell(const std::string& command)
{
    // `std::system` returns a wait status; a script killed by a signal yields -1 here instead of
    // an exit code.
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SamplePackagesTest, SetupPackageRecordsThatItRan)
{
    GTempFolder temp;
    std::string update = temp.MakeFolder("Quillmoor/config/update");
    std::filesystem::copy_file(SampleCatalogue() + "rivgame/QuillmoorSetup.sh", update + "QuillmoorSetup.sh");
    // Run without an argument, the script must exit with 2 and write no log.
    EXPECT_EQ(Shell("'" + update + "QuillmoorSetup.sh' 2>/dev/null"), 2);
    EXPECT_FALSE(std::filesystem::exists(update + "QuillmoorSetup.log"));
    // Started from / so the working folder is not the update folder. Two runs must leave two
    // lines, one per run.
    EXPECT_EQ(Shell("cd / && '" + update + "QuillmoorSetup.sh' -set_integration"), 0);
    EXPECT_EQ(Shell("cd / && '" + update + "QuillmoorSetup.sh' -set_integration"), 0);
    std::string log = temp.Read("Quillmoor/config/update/QuillmoorSetup.log");
    EXPECT_NE(log.find("-set_integration"), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
}

TEST(SamplePackagesTest, PlayerInstallerInstallsThePlayerFiles)
{
    if (!QUILLMOOR_HAVE_PLAYER_FILES)
        GTEST_SKIP() << "built without the web player files (run scripts/setup.sh)";
    GTempFolder temp;
    std::string update = temp.MakeFolder("Quillmoor/config/update");
    std::string installer = update + "install_flash_player_ax.exe";
    std::filesystem::copy_file(SampleCatalogue() + "rivgame/install_flash_player_ax.exe", installer);

    // Without an argument the installer exits with 2 and installs nothing.
    EXPECT_EQ(Shell("'" + installer + "' 2>/dev/null"), 2);
    EXPECT_FALSE(std::filesystem::exists(temp.Path() + "Quillmoor/player"));

    // Twice: the second run replaces the first installation.
    for (int run = 0; run < 2; ++run)
    {
        // Each installed file must equal its source in the player files folder, and after either
        // run only `player` and `config` may remain in the Quillmoor folder.
        ASSERT_EQ(Shell("cd / && '" + installer + "' -set_integration >/dev/null"), 0) << run;
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(QUILLMOOR_PLAYER_FILES_DIR))
        {
            std::string name = entry.path().filename().string();
            EXPECT_EQ(temp.Read("Quillmoor/player/" + name), ReadAll(entry.path().string())) << name;
            ++files;
        }
        EXPECT_GE(files, 3u);
        for (const auto& entry : std::filesystem::directory_iterator(temp.Path() + "Quillmoor"))
        {
            std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "player" || name == "config") << "left behind: " << name;
        }
    }
}

TEST(SamplePackagesTest, PlayerInstallerOutsideTheUpdateFolderUsesTheRootFolderRule)
{
    if (!QUILLMOOR_HAVE_PLAYER_FILES)
        GTEST_SKIP() << "built without the web player files (run scripts/setup.sh)";
    GTempFolder temp;
    std::string installer = SampleCatalogue() + "rivgame/install_flash_player_ax.exe";
    // Run from the catalogue folder rather than an update folder, the installer is pointed by
    // APPDATA first. With APPDATA removed, it falls back to XDG_DATA_HOME.
    ASSERT_EQ(
        Shell("cd / && APPDATA='" + temp.Path() + "appdata' '" + installer + "' -set_integration >/dev/null"),
        0);
    EXPECT_FALSE(temp.Read("appdata/Quillmoor/player/ruffle.js").empty());
    ASSERT_EQ(Shell("cd / && env -u APPDATA XDG_DATA_HOME='" + temp.Path() + "xdg' '" + installer +
                    "' -set_integration >/dev/null"),
              0);
    EXPECT_FALSE(temp.Read("xdg/Quillmoor/player/ruffle.js").empty());
}

} // namespace
} // namespace qm::test
