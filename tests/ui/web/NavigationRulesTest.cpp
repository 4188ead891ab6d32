// The rules every navigation of a page host meets before anything else: the
// schemes it may load, the files it may show, and what counts as one site.

#include "ui/web/NavigationRules.h"

#include "storage/StorageLayout.h"
#include "tests/support/TempFolder.h"

#include <QString>
#include <QUrl>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

using namespace qm;

QUrl Url(const std::string& text)
{
    return QUrl(QString::fromStdString(text), QUrl::TolerantMode);
}

TEST(NavigationRulesTest, OnlySchemesTheEngineShowsItselfLoad)
{
    // Accepted schemes are http, https, file, about, data, blob and javascript, matched regardless
    // of case. Mail, network shares, remote shells, unknown schemes, ftp, view-source, apt and the
    // application's own player scheme are refused.
    const std::pair<const char*, bool> cases[] = {
        {"http://h/x", true},
        {"HTTPS://h/x", true},
        {"file:///x", true},
        {"about:blank", true},
        {"data:text/html,x", true},
        {"blob:http://h/1234", true},
        {"javascript:void(0)", true},
        {"mailto:a@b.test", false},
        {"smb://127.0.0.1/share/search.php", false},
        {"ssh://h/search.php", false},
        {"foo://x/search.php", false},
        {"res://ieframe.dll/x", false},
        {"ftp://h/x", false},
        {"view-source:http://h/", false},
        {"apt:xterm", false},
        {"quillmoor-player://1/player.html", false},
    };
    // Streaming the address after the check names the failing case in the test output.
    for (const auto& [address, loads] : cases)
        EXPECT_EQ(web::IsLoadableScheme(Url(address)), loads) << address;
}

class ShowableFileTest : public ::testing::Test
{
protected:
    // Points storage at the temporary folder so the html and data folders the rule allows lie
    // below it. TearDown clears the override so later tests see the usual root.
    void SetUp() override { storage::SetRootFolderForTest(m_root.Path16()); }
    void TearDown() override { storage::SetRootFolderForTest(std::nullopt); }

    qm::test::GTempFolder m_root;
};

TEST_F(ShowableFileTest, OnlyFilesInTheHtmlAndLibraryFolders)
{
    m_root.Write("html/about.html", "a");
    m_root.Write("data/1/1.html", "d");
    m_root.Write("config/play.ini", "c");
    m_root.MakeFolder("data/2");
    // A link inside data/2 that leads to a system file must still be refused even though its name
    // ends in .html, so the rule has to judge where a path resolves, not how it reads.
    ASSERT_EQ(::symlink("/etc/passwd", (m_root.Path() + "data/2/passwd.html").c_str()), 0);
    // A link inside html that leads to the config folder makes "html/config/play.ini" look inside
    // html while it resolves outside.
    ASSERT_EQ(::symlink((m_root.Path() + "config").c_str(), (m_root.Path() + "html/config").c_str()), 0);
    const std::string root = "file://" + m_root.Path();
    // Missing files below html or data pass, so existence is not checked; query and fragment are
    // ignored. Refused: a "localhost" or other host, a dot-dot escape, the folders themselves, the
    // lookalike prefix "htmlx", the storage root alone, files outside the root and relative file
    // addresses.
    const std::pair<std::string, bool> cases[] = {
        {root + "html/about.html", true},
        {root + "html/missing.html", true},
        {root + "html/sub/missing.html", true},
        {root + "data/1/1.html", true},
        {root + "data/1/1.html?x=1#y", true},
        {"file://localhost" + m_root.Path() + "html/about.html", false},
        {root + "config/play.ini", false},
        {root + "html/../config/play.ini", false},
        {root + "html/config/play.ini", false},
        {root + "data/2/passwd.html", false},
        {root + "data", false},
        {root + "html", false},
        {root + "htmlx/a.html", false},
        {root.substr(0, root.size() - 1) + "/", false},
        {"file:///etc/passwd", false},
        {"file://otherhost" + m_root.Path() + "html/about.html", false},
        {"file:relative.html", false},
        // Other schemes are not this rule's business.
        {"http://h/etc/passwd", true},
        {"about:blank", true},
    };
    for (const auto& [address, shown] : cases)
        EXPECT_EQ(web::IsShowableFile(Url(address)), shown) << address;
}

TEST(NavigationRulesTest, OneSiteIsOneSchemeHostAndPort)
{
    // SameSite compares scheme, host and port, with case ignored in the host and the default port
    // filled in (80 for http, 443 for https). A subdomain counts as another site; all file
    // addresses count as one.
    struct TCase
    {
        const char* a;
        const char* b;
        bool same;
    };
    // An empty address matches nothing, and about:blank does not even match itself.
    const TCase cases[] = {
        {"http://h/a", "http://h/b?c", true},         {"http://H/a", "http://h/b", true},
        {"http://h/a", "http://h:80/b", true},        {"https://h/a", "https://h:443/b", true},
        {"http://h:8408/a", "http://h:8408/b", true}, {"http://h:8408/a", "http://h:8409/a", false},
        {"http://h/a", "https://h/a", false},         {"http://h/a", "http://g/a", false},
        {"http://h/a", "http://sub.h/a", false},      {"file:///a/b.html", "file:///etc/passwd", true},
        {"http://h/a", "file:///h/a", false},         {"http://h/a", "", false},
        {"about:blank", "about:blank", false},
    };
    for (const TCase& c : cases)
    {
        // Checking both orders shows the relation is symmetric.
        EXPECT_EQ(web::SameSite(Url(c.a), Url(c.b)), c.same) << c.a << " " << c.b;
        EXPECT_EQ(web::SameSite(Url(c.b), Url(c.a)), c.same) << c.b << " " << c.a;
    }
}

} // namespace
