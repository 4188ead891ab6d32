#include "net/Address.h"

#include "net/AddressEncoding.h"
#include "net/Endpoints.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "storage/StorageLayout.h"
#include "tests/support/TempFolder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

using namespace qm::net;
using TArguments = std::vector<std::u16string>;

std::string U8(const std::u16string& text)
{
    return qm::Utf16ToUtf8(text);
}

/// The path a "file://" address names, decoded as a browser does.
std::string PathOfFileAddress(const std::u16string& address)
{
    std::string text = U8(address);
    EXPECT_EQ(text.rfind("file://", 0), 0u) << text;
    std::string path;
    for (size_t i = 7; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            path.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        }
        else
        {
            path.push_back(text[i]);
        }
    }
    return path;
}

/// True when the address holds only characters a browser takes literally in a
/// path: no spaces, controls, non-ASCII, '#', '?' or backslashes.
bool IsPlainPathAddress(const std::u16string& address)
{
    // Double quotes fail as well; anything at or below the space code or at 0x7F and above fails,
    // so non-ASCII text must arrive percent-encoded.
    for (char16_t c : address)
    {
        if (c <= u' ' || c >= 0x7F || c == u'#' || c == u'?' || c == u'\\' || c == u'"')
            return false;
    }
    return true;
}

class AddressTest : public ::testing::Test
{
protected:
    // Local page addresses are built from this root, so every case sees the temporary folder.
    void SetUp() override { qm::storage::SetRootFolderForTest(m_root.Path16()); }
    void TearDown() override { qm::storage::SetRootFolderForTest(std::nullopt); }

    qm::test::GTempFolder m_root;
};

struct TPageCase
{
    // A page:: constant or a raw number; the raw numbers 0, 11 and 17 give no address in either
    // table.
    int kind;
    TArguments arguments;
    // Third argument to RemotePageAddress and PageAddress; in these tables only the search page
    // uses it, as its type.
    int32_t extra;
    const char16_t* expected; ///< page name; nullptr: no address
};

TEST_F(AddressTest, LocalPages)
{
    const std::u16string base = u"file://" + m_root.Path16() + u"html/";
    // Most local pages ignore their arguments. kLocal takes the first as a name, new by default,
    // escaping '/' so it stays one file name. kNoExplain adds the first as a UTF-8 query, an empty
    // one leaving a bare '?'. Remote kinds and unknown numbers give an empty address.
    const TPageCase cases[] = {
        {page::kAbout, {}, 0, u"about.html"},
        {page::kAbout, {u"x"}, 0, u"about.html"},
        {page::kConfig, {}, 0, u"config.html"},
        {page::kConfig, {u"x"}, 0, u"config.html"},
        {page::kDownload, {}, 0, u"download.html"},
        {page::kDownload, {u"x"}, 0, u"download.html"},
        {page::kExplain, {}, 0, u"explain.html"},
        {page::kExplain, {u"x"}, 0, u"explain.html"},
        {page::kLocal, {}, 0, u"local_new.html"},
        {page::kLocal, {u"new"}, 0, u"local_new.html"},
        {page::kLocal, {u"old"}, 0, u"local_old.html"},
        {page::kLocal, {u"old", u"ignored"}, 0, u"local_old.html"},
        // One file name: a '/' in the argument stays inside the html folder.
        {page::kLocal, {u"a/../../x"}, 0, u"local_a%2F..%2F..%2Fx.html"},
        {page::kNoExplain, {}, 0, u"noexplain.html"},
        {page::kNoExplain, {u"Some Game"}, 0, u"noexplain.html?Some%20Game"},
        {page::kNoExplain, {u"游戏"}, 0, u"noexplain.html?%E6%B8%B8%E6%88%8F"},
        {page::kNoExplain, {u"a#b&c=d%+"}, 0, u"noexplain.html?a%23b%26c%3Dd%25%2B"},
        {page::kNoExplain, {u""}, 0, u"noexplain.html?"},
        {page::kHotestTitle, {}, 0, u"hotest_title.html"},
        {page::kHotestTitle, {u"x"}, 0, u"hotest_title.html"},
        {page::kCatalogTitle, {}, 0, u"catalog_title.html"},
        {page::kCatalogTitle, {u"x"}, 0, u"catalog_title.html"},
        {page::kCatalogLeft, {}, 0, nullptr},
        {page::kSearch, {}, 0, nullptr},
        {0, {}, 0, nullptr},
        {11, {}, 0, nullptr},
        {17, {}, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        std::u16string expected = c.expected ? base + c.expected : std::u16string();
        EXPECT_EQ(LocalPageAddress(c.kind, c.arguments), expected) << "kind " << c.kind;
        EXPECT_EQ(IsLocalPage(c.kind), c.expected != nullptr) << "kind " << c.kind;
        if (c.expected)
        {
            // PageAddress gives the same address with extra set to 5, so local pages ignore it.
            EXPECT_EQ(PageAddress(c.kind, c.arguments, 5), expected) << "kind " << c.kind;
        }
    }
}

TEST_F(AddressTest, RemotePages)
{
    const std::u16string base = WebRoot();
    // kHotest keeps the first argument up to its first '_', giving 0 when absent and nothing for
    // "_5". kList without an argument is the subject page. kSearch omits the keyword when it is
    // missing or empty, escapes it so "&type=9" adds no parameter, and writes extra as the type,
    // negative too.
    const TPageCase cases[] = {
        {page::kCatalogLeft, {}, 0, u"left.html"},
        {page::kCatalogLeft, {u"x"}, 7, u"left.html"},
        {page::kCharts, {}, 0, u"charts.html"},
        {page::kCharts, {u"x"}, 0, u"charts.html"},
        {page::kHotest, {}, 0, u"bang/0_bang.html"},
        {page::kHotest, {u"12_3"}, 0, u"bang/12_bang.html"},
        {page::kHotest, {u"7"}, 0, u"bang/7_bang.html"},
        {page::kHotest, {u"7_8_9"}, 0, u"bang/7_bang.html"},
        {page::kHotest, {u"_5"}, 0, u"bang/_bang.html"},
        {page::kList, {}, 0, u"subject.html"},
        {page::kList, {u"25"}, 0, u"list/25.html"},
        {page::kList, {u"25", u"26"}, 0, u"list/25.html"},
        {page::kNewest, {}, 0, u"tuijian.html"},
        {page::kNewest, {u"x"}, 0, u"tuijian.html"},
        {page::kSearch, {}, 5, u"search.php?type=0"},
        {page::kSearch, {u""}, 3, u"search.php?type=3"},
        {page::kSearch, {u"a b"}, 2, u"search.php?keyword=a%20b&type=2"},
        {page::kSearch, {u"abc"}, 0, u"search.php?keyword=abc&type=0"},
        {page::kSearch, {u"中文 搜索"}, 1, u"search.php?keyword=%D6%D0%CE%C4%20%CB%D1%CB%F7&type=1"},
        {page::kSearch, {u"a&type=9"}, 1, u"search.php?keyword=a%26type%3D9&type=1"},
        {page::kSearch, {u"x"}, -1, u"search.php?keyword=x&type=-1"},
        {page::kServerList, {}, 0, u"searver.js"},
        {page::kServerList, {u"x"}, 0, u"searver.js"},
        {page::kAbout, {}, 0, nullptr},
        {page::kLocal, {}, 0, nullptr},
        {0, {}, 0, nullptr},
        {11, {}, 0, nullptr},
        {17, {}, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        std::u16string expected = c.expected ? base + c.expected : std::u16string();
        EXPECT_EQ(RemotePageAddress(c.kind, c.arguments, c.extra), expected) << "kind " << c.kind;
        EXPECT_EQ(IsRemotePage(c.kind), c.expected != nullptr) << "kind " << c.kind;
        if (c.expected)
        {
            EXPECT_EQ(PageAddress(c.kind, c.arguments, c.extra), expected) << "kind " << c.kind;
        }
    }
    // Kind 11 is neither local nor remote, so the combined lookup also gives an empty string.
    EXPECT_EQ(PageAddress(11, {}, 0), u"");
}

TEST_F(AddressTest, RootsOnTheCatalogueHost)
{
    const std::u16string http = u"http://" + CatalogueHost();
    EXPECT_EQ(WebRoot(), http + u"/flash/clientweb/");
    EXPECT_EQ(TextRoot(), http + u"/flash/clientweb/text/");
    EXPECT_EQ(ImageRoot(), http + u"/flash/falshimg/");
    // Maintenance files have their own folder, the same /flash/rivgame/ path the update tests
    // serve descriptors and packages from.
    EXPECT_EQ(MaintenanceFolder(), http + u"/flash/rivgame/");
}

TEST_F(AddressTest, GameFilesAndMaintenanceFiles)
{
    const std::u16string http = u"http://" + CatalogueHost();
    // Movies come from a mirror host chosen by name, an empty name included; text and pictures
    // come from the catalogue host, keyed by id with .txt and .gif.
    EXPECT_EQ(MovieAddressOn(u"b", 1234), u"http://" + MirrorHost(u"b") + u"/game/1234.swf");
    EXPECT_EQ(MovieAddressOn(u"", 7), u"http://" + MirrorHost(u"") + u"/game/7.swf");
    EXPECT_EQ(TextAddress(1234), http + u"/flash/clientweb/text/1234.txt");
    EXPECT_EQ(PictureAddress(1234), http + u"/flash/falshimg/1234.gif");
    EXPECT_EQ(TextAddress(5), http + u"/flash/clientweb/text/5.txt");
    EXPECT_EQ(MaintenanceAddress(u"config.ini"), http + u"/flash/rivgame/config.ini");
    EXPECT_EQ(MaintenanceAddress(u"install_flash_player_ax.exe"),
              http + u"/flash/rivgame/install_flash_player_ax.exe");
    EXPECT_EQ(MaintenanceAddress(u"setup_1.0.2.exe"), http + u"/flash/rivgame/setup_1.0.2.exe");
}

TEST_F(AddressTest, DefaultBuildAddresses)
{
    // Exact strings are checked only for the build's default host; any other host skips the test.
    if (std::string(QUILLMOOR_CATALOGUE_HOST) != "www.quillmoor.localhost:8408")
        GTEST_SKIP() << "built against another catalogue host";
    EXPECT_EQ(RemotePageAddress(page::kCharts, {}, 0),
              u"http://www.quillmoor.localhost:8408/flash/clientweb/charts.html");
    EXPECT_EQ(MovieAddressOn(u"b", 1234), u"http://dlb.quillmoor.localhost:8408/game/1234.swf");
    EXPECT_EQ(PictureAddress(1234), u"http://www.quillmoor.localhost:8408/flash/falshimg/1234.gif");
}

TEST_F(AddressTest, LocalPagesBelowAnAwkwardRootAreValidFileAddresses)
{
    // A folder name with a space, non-ASCII text, '#', '%', '?' and a backslash, each of which a
    // browser would misread if left raw.
    const std::string folder = m_root.MakeFolder("my games/游戏 #1 100%?/a\\b");
    const std::string root = folder + "Quillmoor/";
    // Write takes a path relative to the temporary folder, so the folder prefix is cut off.
    m_root.Write(root.substr(m_root.Path().size()) + "html/about.html", "<html></html>");
    qm::storage::SetRootFolderForTest(qm::Utf8ToUtf16(root));

    std::u16string address = LocalPageAddress(page::kAbout, {});
    // Below the temporary root, each character outside the safe set becomes its UTF-8 %XX form,
    // while the '/' separators stay.
    EXPECT_EQ(address,
              u"file://" + m_root.Path16() +
                  u"my%20games/%E6%B8%B8%E6%88%8F%20%231%20100%25%3F/a%5Cb/Quillmoor/html/about.html");
    EXPECT_TRUE(IsPlainPathAddress(address)) << U8(address);
    // Decoding the address as a browser would must give back the real path, and the file must
    // exist there.
    std::string path = PathOfFileAddress(address);
    EXPECT_EQ(path, root + "html/about.html");
    EXPECT_TRUE(qm::fs::Exists(qm::Utf8ToUtf16(path)));
}

TEST(FileAddressTest, PathsBecomeFileAddresses)
{
    // Dot segments are resolved without touching the file system and a trailing '/' is kept.
    // Space, backslash, ':', ';', '=', '&' and the apostrophe are escaped, and non-ASCII text goes
    // out as UTF-8, while '~', '-', '_' and '.' stay.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"/a/b.html", u"file:///a/b.html"},
        {u"/a b/c.html", u"file:///a%20b/c.html"},
        {u"/a/./x/../b.html", u"file:///a/b.html"},
        {u"/a/b/", u"file:///a/b/"},
        {u"/x/y\\z", u"file:///x/y%5Cz"},
        {u"/~user/a-b_c.d", u"file:///~user/a-b_c.d"},
        {u"/a:b;c=d&e'f", u"file:///a%3Ab%3Bc%3Dd%26e%27f"},
        {u"/中", u"file:///%E4%B8%AD"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(FileAddress(path), expected) << U8(path);

    // getcwd with a null buffer allocates the string, so it is released with free.
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    std::string current = cwd;
    std::free(cwd);
    // A relative path is resolved against the working folder. The check runs only when that folder
    // comes out unescaped and is not "/", where joining would give "//c.html".
    if (current.find_first_of(" %#?") == std::string::npos && current != "/")
    {
        EXPECT_EQ(FileAddress(u"x/../c.html"), qm::Utf8ToUtf16("file://" + current + "/c.html"));
    }
}

TEST(AddressEncodingTest, EncodeKeepsOnlySafeBytes)
{
    // Letters, digits and !*().-_~@[]^`{|} stay; every other byte of the code page 936 form is
    // escaped, so a Chinese character gives two escapes and € gives one.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"", u""},
        {u"abcXYZ019", u"abcXYZ019"},
        {u"!*().-_~", u"!*().-_~"},
        {u"@[]^`{|}", u"@[]^`{|}"},
        {u"/?&=+", u"%2F%3F%26%3D%2B"},
        {u"a b", u"a%20b"},
        {u"\"#$%',:;<>", u"%22%23%24%25%27%2C%3A%3B%3C%3E"},
        // A backslash would be read as a path separator by the browser.
        {u"a\\b", u"a%5Cb"},
        {u"\t\x7F", u"%09%7F"},
        {u"中文", u"%D6%D0%CE%C4"},
        {u"游戏 1", u"%D3%CE%CF%B7%201"},
        {u"€", u"%80"},
        // No code page 936 form: the question mark of the conversion.
        {u"\U0001F600", u"%3F"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(EncodeForAddress(text), expected) << U8(text);
}

TEST(AddressEncodingTest, EveryAsciiByteIsKeptOrEscapedInUpperCase)
{
    // This kept set must match the table above; every other byte from 1 to 0x7F is escaped.
    const std::string kept = "!()*-.@[]^_`{|}~";
    for (int c = 1; c < 0x80; ++c)
    {
        std::u16string text(1, static_cast<char16_t>(c));
        bool keep = std::isalnum(c) || kept.find(static_cast<char>(c)) != std::string::npos;
        char escaped[4];
        // Four bytes hold '%', two upper-case hex digits and the terminator.
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        std::u16string expected = keep ? text : qm::Utf8ToUtf16(escaped);
        EXPECT_EQ(EncodeForAddress(text), expected) << "byte " << c;
    }
}

TEST(AddressEncodingTest, Decode)
{
    // Malformed escapes stay literal and hex may be either case. '+' becomes a space, and decoding
    // makes one pass, so %2541 gives %41. Escaped bytes are read as code page 936, and unescaped
    // text passes through.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u""},
        {u"%4a", u"J"},
        {u"%4A", u"J"},
        {u"%4", u"%4"},
        {u"a%", u"a%"},
        {u"%zz", u"%zz"},
        {u"%4g", u"%4g"},
        {u"+", u" "},
        {u"a+b", u"a b"},
        {u"%2B", u"+"},
        {u"Some%20Name", u"Some Name"},
        {u"%25", u"%"},
        {u"%2541", u"%41"},
        {u"%D3%CE%CF%B7", u"游戏"},
        {u"%d3%ce%cf%b7", u"游戏"},
        {u"%D6%D0%CE%C4+%CB%D1%CB%F7", u"中文 搜索"},
        {u"游戏", u"游戏"},
        {u"a_b", u"a_b"},
        // A name ends at a zero byte.
        {u"a%00b", u"a"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(DecodeFromAddress(text), expected) << U8(text);
}

TEST(AddressEncodingTest, DecodeUndoesEncode)
{
    // "a+b" survives because the encoder writes '+' as %2B; a raw '+' would come back as a space.
    const char16_t* names[] = {u"plain",         u"a_b",       u"100%",       u"a+b",
                               u"C:\\x/y?z=1&w", u"中文 名字", u"€ ~!*'()\"", u"  spaces  "};
    for (const char16_t* name : names)
        EXPECT_EQ(DecodeFromAddress(EncodeForAddress(name)), name) << U8(name);
}

TEST(AddressEncodingTest, ComponentEncodingIsUtf8)
{
    // The unreserved characters stay, but non-ASCII text takes its UTF-8 bytes, three for this
    // character, instead of its code page 936 form.
    EXPECT_EQ(EncodeComponentUtf8(u"a-b.c_d~e"), u"a-b.c_d~e");
    EXPECT_EQ(EncodeComponentUtf8(u"a/b c"), u"a%2Fb%20c");
    EXPECT_EQ(EncodeComponentUtf8(u"游"), u"%E6%B8%B8");
}

TEST(AddressEncodingTest, InternalGameLink)
{
    // The name is escaped with the code page 936 encoder, '_' and all, and joined as
    // torvanelle_game_<name>_<id> below kInternalLinkHost.
    EXPECT_EQ(InternalGameLink(u"a_b c", u"77"),
              std::u16string(u"http://") + kInternalLinkHost + u"/game/torvanelle_game_a_b%20c_77");
    EXPECT_EQ(InternalGameLink(u"游戏", u"55"),
              std::u16string(u"http://") + kInternalLinkHost + u"/game/torvanelle_game_%D3%CE%CF%B7_55");
}

} // namespace
