// The client's own pages as the build installs them: code page 936 copies of
// the sources, templates that the local pages generator can fill, and page
// scripts run (under Node) against the addresses the client opens them with.

#include "CatalogueProcess.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "storage/HtmlInstaller.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace qm::test
{
namespace
{

// Checks the HTML pages the build installs against their sources and against the ways the client
// uses them. Installed reads a page from the install folder and gives an empty string when the
// read fails; every test reads pages through it. FillItem repeats the generator's macro
// substitution, so one test can build a whole page of rows from the templates and count its tags.
// RunPage runs a page's scripts under Node through a harness script and returns that harness's
// output, which the config and noexplain tests search for JSON fragments. Every test reads the
// install folder, so the pages must be installed before the tests run.
std::string Installed(const std::u16string& name)
{
    return fs::ReadFile(storage::InstalledHtmlFolder() + name).value_or("");
}

// The size check comes first, so the subtraction cannot wrap when end is longer than text; an
// empty end always matches.
bool EndsWith(const std::u16string& text, const std::u16string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/// The item template filled the way the local pages generator fills it:
/// each macro of the sequence searched from where the last one ended.
std::string FillItem(const std::string& item, const std::string& link, const std::string& name,
                     const std::string& picture, const std::string& shortName, int* found)
{
    // Seven steps in template order: link, name, picture, name, link, name, short name. Each
    // search starts where the previous macro ended, so the template must hold the macros in
    // exactly this order.
    const std::pair<std::string, std::string> kSteps[] = {
        {"_MACRO_VELTRIQUE_SWF_", link},
        {"_MACRO_VELTRIQUE_NAME_", name},
        {"_MACRO_VELTRIQUE_FALSH_GIF_", picture},
        {"_MACRO_VELTRIQUE_NAME_", name},
        {"_MACRO_VELTRIQUE_SWF_", link},
        {"_MACRO_VELTRIQUE_NAME_", name},
        {"_MACRO_VELTRIQUE_SHORTNAME_", shortName},
    };
    std::string out;
    size_t at = 0;
    *found = 0;
    for (const auto& [macro, value] : kSteps)
    {
        size_t hit = item.find(macro, at);
        // A missing macro stops the filling. found then tells how many steps matched, and the rest
        // of the template, with any later macros in it, is copied unchanged.
        if (hit == std::string::npos)
            break;
        // Copies the text between the previous macro and this one, then the value that replaces
        // the macro.
        out += item.substr(at, hit - at) + value;
        at = hit + macro.size();
        ++*found;
    }
    // Appends whatever follows the last filled macro, so the text after the sequence is kept.
    return out + item.substr(at);
}

TEST(ClientPagesTest, InstalledPagesAreCodePage936CopiesOfTheSources)
{
    ASSERT_FALSE(storage::InstalledHtmlFolder().empty());
    // Decoding the installed page from code page 936 must give the UTF-8 source text. Encoding it
    // again must give the same bytes, so the conversion lost or replaced no character.
    for (const std::u16string& name : storage::HtmlPageNames())
    {
        SCOPED_TRACE(Utf16ToUtf8(name));
        std::optional<std::string> source = fs::ReadFile(Utf8ToUtf16(QUILLMOOR_HTML_SOURCE_DIR) + name);
        std::string installed = Installed(name);
        ASSERT_TRUE(source);
        ASSERT_FALSE(installed.empty());
        EXPECT_LE(installed.size(), 0x80000u);
        EXPECT_EQ(FromAnsi(installed), Utf8ToUtf16(*source));
        EXPECT_EQ(ToAnsi(FromAnsi(installed)), installed);
    }
    // Whole pages declare their charset and carry Chinese text as GBK bytes.
    for (const char16_t* page :
         {u"about.html", u"explain.html", u"noexplain.html", u"config.html", u"download.html",
          u"hotest_title.html", u"catalog_title.html", u"local_head_new.html", u"local_head_old.html"})
    {
        std::string bytes = Installed(page);
        EXPECT_NE(bytes.find("<meta charset=\"gbk\">"), std::string::npos) << Utf16ToUtf8(page);
        EXPECT_NE(bytes.find("quillmoor.css"), std::string::npos) << Utf16ToUtf8(page);
        // The installed bytes must differ from the UTF-8 source. That holds only if each of these
        // pages has non-ASCII text that the conversion rewrote.
        EXPECT_NE(bytes, *fs::ReadFile(Utf8ToUtf16(QUILLMOOR_HTML_SOURCE_DIR) + page)) << Utf16ToUtf8(page);
    }
    size_t templates = 0;
    // rfind from position 0 matches only at the start of the name. The count of six covers the two
    // heads, the item, the row begin and end, and the foot that the tests below read.
    for (const std::u16string& name : storage::HtmlPageNames())
        templates += name.rfind(u"local_", 0) == 0 && EndsWith(name, u".html") ? 1 : 0;
    EXPECT_EQ(templates, 6u);
}

TEST(ClientPagesTest, HeadTemplatesCountTheirGamesAndLinkToEachOther)
{
    const struct
    {
        const char16_t* name;
        const char* otherPage;
    } kHeads[] = {{u"local_head_new.html", "href=\"torvanelle_local_old\""},
                  {u"local_head_old.html", "href=\"torvanelle_local_new\""}};
    for (const auto& head : kHeads)
    {
        std::string bytes = Installed(head.name);
        // The number macro must appear exactly once. The second search starts one byte past the
        // first hit, so it cannot find that hit again.
        size_t macro = bytes.find("_MACRO_VELTRIQUE_NUMBER_");
        ASSERT_NE(macro, std::string::npos);
        EXPECT_EQ(bytes.find("_MACRO_VELTRIQUE_NUMBER_", macro + 1), std::string::npos);
        // Each head links to the other one, so the new and old lists can be switched from either
        // page.
        EXPECT_NE(bytes.find(head.otherPage), std::string::npos);
    }
}

TEST(ClientPagesTest, TemplatesMakeAWellFormedPageOfRows)
{
    std::string item = Installed(u"local_item.html");
    int found = 0;
    // One-letter values are used only to count the macros that were filled; the filled text is
    // thrown away.
    FillItem(item, "L", "N", "P", "S", &found);
    EXPECT_EQ(found, 7) << "the item template holds the macro sequence";
    std::string begin = Installed(u"local_line_begin.html");
    std::string end = Installed(u"local_line_end.html");
    EXPECT_LE(begin.size(), 4096u);
    EXPECT_LE(end.size(), 4096u);

    // Seven games: two rows, as the generator writes them.
    std::string page = Installed(u"local_head_new.html");
    // 24 is the length of _MACRO_VELTRIQUE_NUMBER_, so only the macro is replaced by the game
    // count 7.
    page.replace(page.find("_MACRO_VELTRIQUE_NUMBER_"), 24, "7");
    for (int i = 0; i < 7; ++i)
    {
        // A row holds five games. It opens at indices 0 and 5 and closes at 4 and at the last
        // index 6, so seven games give one row of five and one of two.
        if (i % 5 == 0)
            page += begin;
        // Each link ends in the game's index, so the last game can be counted. The name and short
        // name are passed as code page 936 bytes, as the generator writes them.
        page += FillItem(
            item, "http://links.quillmoor.invalid/game/torvanelle_game_%D0%C7_" + std::to_string(i),
            ToAnsi(u"星"), "/data/" + std::to_string(i) + "/" + std::to_string(i), ToAnsi(u"星"), &found);
        if (i % 5 == 4 || i == 6)
            page += end;
    }
    page += Installed(u"local_foot.html");
    // Counts occurrences by restarting the search one byte after each hit.
    auto count = [&](const std::string& part)
    {
        size_t n = 0;
        for (size_t at = page.find(part); at != std::string::npos; at = page.find(part, at + 1))
            ++n;
        return n;
    };
    // The page must have balanced div tags and exactly two rows. The last game's link must appear
    // twice followed by a quote, since the link macro is in the template twice. There must be one
    // closing html tag and no unfilled macro.
    EXPECT_EQ(count("<div"), count("</div>"));
    EXPECT_EQ(count("class=\"row\""), 2u);
    EXPECT_EQ(count("torvanelle_game_%D0%C7_6\""), 2u);
    EXPECT_EQ(count("</html>"), 1u);
    EXPECT_EQ(count("_MACRO_"), 0u);
}

TEST(ClientPagesTest, PagesDescribeTheWindowAsItIs)
{
    // The download bar sits above the download page; the play bar has
    // replay, full screen and explanation buttons but no pause button.
    const struct
    {
        const char16_t* page;
        std::u16string says;
        std::u16string neverSays;
    } kCases[] = {
        {u"download.html", u"上方的下载栏", u"下方"},
        {u"explain.html", u"播放栏可以重新开始游戏、切换全屏", u"暂停"},
    };
    for (const auto& c : kCases)
    {
        // The page is decoded from code page 936 so that the Chinese phrases can be searched as
        // UTF-16 text.
        const std::u16string text = FromAnsi(Installed(c.page));
        EXPECT_NE(text.find(c.says), std::u16string::npos) << Utf16ToUtf8(c.page);
        EXPECT_EQ(text.find(c.neverSays), std::u16string::npos) << Utf16ToUtf8(c.page);
    }
}

/// Runs a page's scripts under Node with the given address; its JSON answer.
std::string RunPage(const std::u16string& page, const std::string& url, const std::string& change = {})
{
    // The harness path, page path and address are quoted for the shell. change is appended
    // unquoted, so it can pass several harness arguments such as an element id and a value. 2>&1
    // puts script errors into the returned text.
    std::string command = "node '" QUILLMOOR_PAGE_SCRIPT_HARNESS "' '" +
                          Utf16ToUtf8(storage::InstalledHtmlFolder() + page) + "' '" + url + "' " + change +
                          " 2>&1";
    // pclose runs when pipe leaves scope. If popen fails, pipe is null, the loop never reads, and
    // the result is empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    char buffer[4096];
    size_t got = 0;
    while (pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, got);
    return out;
}

TEST(ClientPagesTest, ConfigPageShowsTheQueryAndReportsChanges)
{
    const struct
    {
        const char* query;
        bool backupServer;
        bool fastClose;
    } kShown[] = {
        {"?serverType=0_fastClose=1", false, true}, {"?serverType=1_fastClose=0", true, false},
        {"?serverType=5_fastClose=7", false, true}, {"", false, true},
        {"?fastClose=0_serverType=1", true, false},
    };
    for (const auto& c : kShown)
    {
        std::string json = RunPage(u"config.html", std::string("file:///h/config.html") + c.query);
        SCOPED_TRACE(json);
        EXPECT_NE(
            json.find(std::string("\"serverType1\":{\"checked\":") + (c.backupServer ? "true" : "false")),
            std::string::npos);
        EXPECT_NE(
            json.find(std::string("\"serverType0\":{\"checked\":") + (c.backupServer ? "false" : "true")),
            std::string::npos);
        EXPECT_NE(json.find(std::string("\"fastClose\":{\"checked\":") + (c.fastClose ? "true" : "false")),
                  std::string::npos);
        // Only showing the page must not navigate anywhere.
        EXPECT_NE(json.find("\"navigatedTo\":null"), std::string::npos);
    }
    const struct
    {
        const char* change;
        const char* address;
    } kChanges[] = {
        {"serverType1 1", "config.html?serverType=1_fastClose=1"},
        {"fastClose 0", "config.html?serverType=0_fastClose=0"},
    };
    for (const auto& c : kChanges)
    {
        // Both changes start from serverType=0 and fastClose=1. Changing one control navigates to
        // config.html with the whole query rewritten, and the other setting keeps its value.
        std::string json =
            RunPage(u"config.html", "file:///h/config.html?serverType=0_fastClose=1", c.change);
        EXPECT_NE(json.find(std::string("\"navigatedTo\":\"") + c.address + "\""), std::string::npos) << json;
    }
}

TEST(ClientPagesTest, ConfigPageSaysWhenAChangeWasNotSaved)
{
    const struct
    {
        const char* query;
        bool told;
    } kCases[] = {
        {"?serverType=0_fastClose=1_saveFailed=1", true},
        {"?saveFailed=1_serverType=1_fastClose=0", true},
        {"?serverType=0_fastClose=1", false},
        {"?serverType=0_fastClose=1_saveFailed=0", false},
        {"", false},
    };
    for (const auto& c : kCases)
    {
        std::string json = RunPage(u"config.html", std::string("file:///h/config.html") + c.query);
        SCOPED_TRACE(json);
        // The message element is shown only when the query holds saveFailed=1, wherever that
        // parameter sits. saveFailed=0 or no query keeps it hidden.
        EXPECT_NE(
            json.find(std::string("\"saveFailed\":{\"checked\":false,\"textContent\":\"\",\"innerHTML\":"
                                  "\"\",\"hidden\":") +
                      (c.told ? "false" : "true")),
            std::string::npos);
    }
    // The message itself is in the page, in Chinese.
    const std::string page = Installed(u"config.html");
    // The element is hidden in the page as installed, so only the script can show it.
    EXPECT_NE(page.find("id=\"saveFailed\" hidden"), std::string::npos);
}

TEST(ClientPagesTest, NoExplainPageShowsTheNameAsText)
{
    const struct
    {
        const char* query;
        const char* shown; // JSON form of the text
    } kCases[] = {
        {"%E8%B6%85%E7%BA%A7%E7%8E%9B%E4%B8%BD", "超级玛丽"},
        {"%3Cimg%20src=x%20onerror=alert(1)%3E", "<img src=x onerror=alert(1)>"},
        {"100%", "100%"},
        {"a%20b%zz", "a b%zz"},
        {"one#two", "one#two"},
        {"", ""},
    };
    // The page source must not use innerHTML anywhere, so the name can only be set as text.
    EXPECT_EQ(Installed(u"noexplain.html").find("innerHTML"), std::string::npos);
    // Valid percent escapes are decoded. Malformed ones such as %zz or a trailing % are kept as
    // written. Markup comes through as literal text. A # and what follows it stay part of the
    // name.
    for (const auto& c : kCases)
    {
        std::string json = RunPage(u"noexplain.html", std::string("file:///h/noexplain.html?") + c.query);
        EXPECT_NE(json.find(std::string("\"name\":{\"checked\":false,\"textContent\":\"") + c.shown + "\""),
                  std::string::npos)
            << c.query << " " << json;
    }
}

} // namespace
} // namespace qm::test
