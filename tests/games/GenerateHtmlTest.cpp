#include "games/GenerateHtml.h"

#include "net/AddressEncoding.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "storage/LocalPagesFlag.h"
#include "storage/StorageLayout.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

namespace
{

using qm::games::GGenerateHtml;
using qm::test::GTempFolder;

constexpr int64_t kNow = 1765500000;

/// An entry holding every macro in the order they are filled.
constexpr char kItem[] = "{_MACRO_VELTRIQUE_SWF_|_MACRO_VELTRIQUE_NAME_|_MACRO_VELTRIQUE_FALSH_GIF_|"
                         "_MACRO_VELTRIQUE_NAME_|_MACRO_VELTRIQUE_SWF_|_MACRO_VELTRIQUE_NAME_|"
                         "_MACRO_VELTRIQUE_SHORTNAME_}";

/// A page with each entry cut down to its display name: "{name}".
std::string Names(const std::string& page)
{
    static const std::regex entry(R"(\{[^|}]*\|([^|}]*)\|[^}]*\})");
    return std::regex_replace(page, entry, "{$1}");
}

/// The path a "file://" address names, its escapes decoded as a browser
/// decodes them.
std::string PathOfFileAddress(const std::string& address)
{
    EXPECT_EQ(address.rfind("file://", 0), 0u) << address;
    std::string path;
    for (size_t i = 7; i < address.size(); ++i)
    {
        if (address[i] == '%' && i + 2 < address.size())
        {
            path.push_back(static_cast<char>(std::stoi(address.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        }
        else
        {
            path.push_back(address[i]);
        }
    }
    return path;
}

/// Small templates whose output is easy to read: rows in [ ], entries in { }.
class GenerateHtmlTest : public ::testing::Test
{
protected:
    GTempFolder m_root;

    void SetUp() override
    {
        qm::storage::SetRootFolderForTest(m_root.Path16());
        qm::GClock::SetNowForTest(kNow);
        m_root.Write("html/local_head_new.html", "NEW(_MACRO_VELTRIQUE_NUMBER_)");
        m_root.Write("html/local_head_old.html", "OLD(_MACRO_VELTRIQUE_NUMBER_)");
        m_root.Write("html/local_line_begin.html", "[");
        m_root.Write("html/local_line_end.html", "]");
        m_root.Write("html/local_item.html", kItem);
        m_root.Write("html/local_foot.html", "END");
    }

    void TearDown() override
    {
        qm::GClock::SetNowForTest(std::nullopt);
        qm::storage::SetRootFolderForTest(std::nullopt);
    }

    void AddGame(const std::string& id, const std::u16string& name, const std::string& time = "",
                 bool withMovie = true)
    {
        std::string record =
            "[main]\r\nname=" + qm::ToAnsi(name) + "\r\nswf=" + id + ".swf\r\ngif=" + id + "\r\n";
        if (!time.empty())
            record += "time=" + time + "\r\n";
        m_root.Write("data/" + id + "/config.ini", record);
        if (withMovie)
            m_root.Write("data/" + id + "/" + id + ".swf", "FWS");
    }

    std::string NewPage() const { return Names(m_root.Read("html/local_new.html")); }
    std::string OldPage() const { return Names(m_root.Read("html/local_old.html")); }
};

TEST_F(GenerateHtmlTest, EmptyLibraryGivesHeadAndFoot)
{
    EXPECT_TRUE(GGenerateHtml().Generate());
    EXPECT_EQ(NewPage(), "NEW(0)END");
    EXPECT_EQ(OldPage(), "OLD(0)END");
}

TEST_F(GenerateHtmlTest, SevenNewGamesMakeTwoRows)
{
    // Folder order is the file system's: give every game the same name.
    for (int i = 1; i <= 7; ++i)
        AddGame(std::to_string(i), u"G");
    EXPECT_TRUE(GGenerateHtml().Generate());
    EXPECT_EQ(NewPage(), "NEW(7)[{G}{G}{G}{G}{G}][{G}{G}]END");
    EXPECT_EQ(OldPage(), "OLD(0)END");
}

TEST_F(GenerateHtmlTest, EightDaySplit)
{
    AddGame("1", u"recent", std::to_string(kNow - (7 * 86400 + 23 * 3600)));
    AddGame("2", u"old", std::to_string(kNow - 8 * 86400));
    AddGame("3", u"never");
    AddGame("4", u"broken", "", /*withMovie=*/false);
    EXPECT_TRUE(GGenerateHtml().Generate());
    const std::string page = NewPage();
    EXPECT_NE(page.find("{recent}"), std::string::npos);
    EXPECT_NE(page.find("{never}"), std::string::npos);
    EXPECT_EQ(page.find("{old}"), std::string::npos);
    EXPECT_EQ(page.find("{broken}"), std::string::npos);
    EXPECT_EQ(page.substr(0, 6), "NEW(2)");
    EXPECT_EQ(OldPage(), "OLD(1)[{old}]END");
}

TEST_F(GenerateHtmlTest, ItemMacrosInOrder)
{
    m_root.Write("html/local_item.html",
                 "a=_MACRO_VELTRIQUE_SWF_|b=_MACRO_VELTRIQUE_NAME_|c=_MACRO_VELTRIQUE_FALSH_GIF_|"
                 "d=_MACRO_VELTRIQUE_NAME_|e=_MACRO_VELTRIQUE_SWF_|f=_MACRO_VELTRIQUE_NAME_|"
                 "g=_MACRO_VELTRIQUE_SHORTNAME_|tail");
    AddGame("42", u"超级玛丽。第二版 全");
    EXPECT_TRUE(GGenerateHtml().Generate());
    const std::string link = "http://links.quillmoor.invalid/game/torvanelle_game_" +
                             std::string("%B3%AC%BC%B6%C2%EA%C0%F6%A1%A3%B5%DA%B6%FE%B0%E6%20%C8%AB") + "_42";
    const std::string display = qm::ToAnsi(u"超级玛丽.第二版 全");
    const std::string shortName = qm::ToAnsi(u"超级玛丽.第二版");
    const std::string gif = qm::Utf16ToUtf8(qm::net::FileAddress(m_root.Path16() + u"data/42/42"));
    EXPECT_EQ(gif.rfind("file:///", 0), 0u) << gif;
    EXPECT_EQ(NewPage(), "NEW(1)[a=" + link + "|b=" + display + "|c=" + gif + "|d=" + display + "|e=" + link +
                             "|f=" + display + "|g=" + shortName + "|tail]END");
}

TEST_F(GenerateHtmlTest, PicturesBelowAnAwkwardRootAreEscapedFileAddresses)
{
    // A root folder whose path holds every character that would end or
    // change a path inside an address.
    const std::string root = m_root.MakeFolder("my games/#1 100%?/x") + "Quillmoor/";
    const std::string relative = root.substr(m_root.Path().size());
    for (const char* name : {"local_head_new.html", "local_head_old.html", "local_line_begin.html",
                             "local_line_end.html", "local_item.html", "local_foot.html"})
        m_root.Write(relative + "html/" + name, m_root.Read(std::string("html/") + name));
    m_root.Write(
        relative + "html/local_item.html",
        "_MACRO_VELTRIQUE_SWF_ _MACRO_VELTRIQUE_NAME_ <img src=\"_MACRO_VELTRIQUE_FALSH_GIF_\"> "
        "_MACRO_VELTRIQUE_NAME_ _MACRO_VELTRIQUE_SWF_ _MACRO_VELTRIQUE_NAME_ _MACRO_VELTRIQUE_SHORTNAME_");
    m_root.Write(relative + "data/6/config.ini", "[main]\r\nname=g\r\nswf=6.swf\r\ngif=6\r\n");
    m_root.Write(relative + "data/6/6.swf", "FWS");
    qm::storage::SetRootFolderForTest(qm::Utf8ToUtf16(root));

    EXPECT_TRUE(GGenerateHtml().Generate());
    const std::string page = m_root.Read(relative + "html/local_new.html");
    static const std::regex picture(R"re(<img src="([^"]*)">)re");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(page, found, picture)) << page;
    const std::string address = found[1];
    EXPECT_EQ(address.find_first_of(" #?", 7), std::string::npos) << address;
    EXPECT_NE(address.find("%23"), std::string::npos) << address;
    EXPECT_NE(address.find("%25"), std::string::npos) << address;
    EXPECT_EQ(PathOfFileAddress(address), root + "data/6/6");
}

TEST(ShortNameTest, CutsAtEightCharactersNeverInsideOne)
{
    const std::u16string face = u"\U0001F600"; // two UTF-16 units
    const struct
    {
        std::u16string name;
        std::u16string shortName;
    } kCases[] = {
        {u"", u""},
        {u"12345678", u"12345678"},
        {u"123456789", u"12345678"},
        {u"超级玛丽.第二版 全", u"超级玛丽.第二版"},
        // A character outside the basic plane at the cut stays whole.
        {u"1234567" + face + u"x", u"1234567" + face},
        // Such characters count once each: five of them are not cut at all.
        {face + face + face + face + face, face + face + face + face + face},
        {face + face + face + face + face + face + face + face + face,
         face + face + face + face + face + face + face + face},
        // A lone surrogate counts as one character.
        {u"1234567\xD800"
         u"89",
         u"1234567\xD800"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(qm::games::ShortName(c.name), c.shortName) << qm::Utf16ToUtf8(c.name);
}

TEST_F(GenerateHtmlTest, ShortNamesOnThePageKeepWholeCharacters)
{
    m_root.Write("html/local_item.html",
                 "_MACRO_VELTRIQUE_SWF__MACRO_VELTRIQUE_NAME__MACRO_VELTRIQUE_FALSH_GIF_"
                 "_MACRO_VELTRIQUE_NAME__MACRO_VELTRIQUE_SWF__MACRO_VELTRIQUE_NAME_"
                 "(_MACRO_VELTRIQUE_SHORTNAME_)");
    // Five characters outside the basic plane: ten units, but no longer than
    // eight characters, so the whole name is the short name (each becomes
    // one '?' in code page 936).
    // The record is UTF-16 (code page 936 has no form for such names).
    const std::u16string face = u"\U0001F600";
    const std::u16string record =
        u"\xFEFF[main]\r\nname=" + face + face + face + face + face + u"\r\nswf=3.swf\r\n";
    std::string bytes;
    for (char16_t c : record)
    {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    m_root.Write("data/3/config.ini", bytes);
    m_root.Write("data/3/3.swf", "FWS");
    EXPECT_TRUE(GGenerateHtml().Generate());
    const std::string page = m_root.Read("html/local_new.html");
    EXPECT_NE(page.find("("
                        "?????"
                        ")]END"),
              std::string::npos)
        << page;
}

TEST_F(GenerateHtmlTest, NamesAreEscapedForHtml)
{
    m_root.Write("html/local_item.html",
                 "<a href=\"_MACRO_VELTRIQUE_SWF_\" title=\"_MACRO_VELTRIQUE_NAME_\">"
                 "<img src=\"_MACRO_VELTRIQUE_FALSH_GIF_\" alt=\"_MACRO_VELTRIQUE_NAME_\">"
                 "</a><a href=\"_MACRO_VELTRIQUE_SWF_\">_MACRO_VELTRIQUE_NAME_</a>"
                 "<b>_MACRO_VELTRIQUE_SHORTNAME_</b>");
    AddGame("9", u"<script>&\"'");
    EXPECT_TRUE(GGenerateHtml().Generate());
    const std::string page = m_root.Read("html/local_new.html");
    const std::string escaped = "&lt;script&gt;&amp;&quot;&#39;";
    EXPECT_EQ(page.find("<script"), std::string::npos) << page;
    EXPECT_NE(page.find("title=\"" + escaped + "\""), std::string::npos) << page;
    EXPECT_NE(page.find("alt=\"" + escaped + "\""), std::string::npos) << page;
    EXPECT_NE(page.find(">" + escaped + "</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("<b>&lt;script&gt;</b>"), std::string::npos) << page; // first 8 characters
    // The link carries the name percent-encoded, so nothing in it needs escaping.
    EXPECT_NE(
        page.find("href=\"http://links.quillmoor.invalid/game/torvanelle_game_%3Cscript%3E%26%22%27_9\""),
        std::string::npos)
        << page;
}

TEST_F(GenerateHtmlTest, OnlyTheFirstNumberMacroIsReplaced)
{
    m_root.Write("html/local_head_new.html", "_MACRO_VELTRIQUE_NUMBER_/_MACRO_VELTRIQUE_NUMBER_");
    AddGame("1", u"x");
    EXPECT_TRUE(GGenerateHtml().Generate());
    EXPECT_EQ(NewPage(), "1/_MACRO_VELTRIQUE_NUMBER_[{x}]END");
}

TEST_F(GenerateHtmlTest, LineTemplatesAreCutAt4096Bytes)
{
    m_root.Write("html/local_line_begin.html", std::string(5000, 'b'));
    AddGame("1", u"x");
    EXPECT_TRUE(GGenerateHtml().Generate());
    EXPECT_EQ(NewPage(), "NEW(1)" + std::string(4096, 'b') + "{x}]END");
}

TEST_F(GenerateHtmlTest, ItemWithoutAllMacrosEndsAtTheLastOneFound)
{
    m_root.Write("html/local_item.html", "<_MACRO_VELTRIQUE_SWF_|_MACRO_VELTRIQUE_NAME_|never written");
    AddGame("5", u"n");
    EXPECT_TRUE(GGenerateHtml().Generate());
    EXPECT_EQ(NewPage(), "NEW(1)[<http://links.quillmoor.invalid/game/torvanelle_game_n_5|n]END");
}

TEST_F(GenerateHtmlTest, Failures)
{
    struct TCase
    {
        const char* label;
        std::string file;
        std::string content; // "" removes the file
        std::string newPage;
        bool oldPageWritten;
    };
    const TCase cases[] = {
        {"head without macro", "html/local_head_new.html", "NEW", "", false},
        {"missing head", "html/local_head_new.html", "", "", false},
        {"missing foot", "html/local_foot.html", "", "NEW(1)[{x}]", false},
        {"oversized item", "html/local_item.html", std::string(0x80001, 'i'), "NEW(1)[", false},
        {"missing old head", "html/local_head_old.html", "", "NEW(1)[{x}]END", true},
    };
    AddGame("1", u"x");
    for (const auto& c : cases)
    {
        SetUp();
        std::filesystem::remove(m_root.Path() + "html/local_new.html");
        std::filesystem::remove(m_root.Path() + "html/local_old.html");
        if (c.content.empty())
            std::filesystem::remove(m_root.Path() + c.file);
        else
            m_root.Write(c.file, c.content);
        EXPECT_FALSE(GGenerateHtml().Generate()) << c.label;
        EXPECT_EQ(NewPage(), c.newPage) << c.label;
        EXPECT_EQ(std::filesystem::exists(m_root.Path() + "html/local_old.html"), c.oldPageWritten)
            << c.label;
    }
}

} // namespace
