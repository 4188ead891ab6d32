// The views with real page hosts: the settings view's page and the local
// games pages, from the generated page to the command its link sends.

#include "net/Address.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "storage/HtmlInstaller.h"
#include "storage/LocalPagesFlag.h"
#include "storage/Settings.h"
#include "storage/SettingsKeys.h"
#include "storage/StorageLayout.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ViewTestSupport.h"
#include "tests/support/WebTestSupport.h"
#include "ui/groups/GroupTable.h"
#include "ui/views/ConfigView.h"
#include "ui/views/LocalView.h"
#include "ui/views/ViewBase.h"
#include "ui/views/ViewTable.h"
#include "ui/web/BrowserWindow.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

namespace
{

using namespace qm;
using qm::test::GPageServer;
using qm::test::GRecordingCommandCallback;
using qm::test::GRecordingHandler;
using qm::test::Settle;
using qm::test::TPostedCommand;
using qm::test::WaitFor;

// A minimal document with a utf-8 charset, so the test pages parse the same way each time.
std::string Page(const std::string& body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + body + "</body></html>";
}

/// Follows the loads of one web view.
class GLoadWatch
{
public:
    // qobject_cast yields null when the window is not a web view; callers assert View() first,
    // because Url, Evaluate and Click use the view without checking it.
    explicit GLoadWatch(QWidget* window) : m_view(qobject_cast<QWebEngineView*>(window))
    {
        if (m_view != nullptr)
            QObject::connect(m_view, &QWebEngineView::loadFinished,
                             [this](bool ok)
                             {
                                 // Counting finished loads lets WaitForLoad tell a fresh load from
                                 // one that already finished at the same address.
                                 ++finished;
                                 lastOk = ok;
                             });
    }
    QWebEngineView* View() const { return m_view; }
    // The fully encoded form is compared, so expectations must spell escaped characters, for
    // example a space as %20.
    std::string Url() const { return m_view->url().toString(QUrl::FullyEncoded).toStdString(); }
    bool WaitForUrl(const std::string& url)
    {
        return WaitFor([&] { return Url() == url; });
    }
    /// Waits until a load that started after `before` loads finished has
    /// finished at the address.
    bool WaitForLoad(int before, const std::string& url)
    {
        return WaitFor([&] { return finished > before && Url() == url; });
    }
    /// The value of a script in the page (an invalid value after a time-out).
    QVariant Evaluate(const std::string& script)
    {
        // runJavaScript answers asynchronously, so WaitFor keeps events running until the callback
        // has set `done`; after a time-out `result` stays invalid.
        QVariant result;
        bool done = false;
        m_view->page()->runJavaScript(QString::fromStdString(script),
                                      [&](const QVariant& value)
                                      {
                                          result = value;
                                          done = true;
                                      });
        WaitFor([&] { return done; });
        return result;
    }
    bool Click(const std::string& selector)
    {
        bool done = false;
        // The selector is placed inside single quotes, so selectors passed here must hold none.
        // The wait ends once the script has run, not when the navigation it starts has finished.
        m_view->page()->runJavaScript(
            QString::fromStdString("document.querySelector('" + selector + "').click()"),
            [&done](const QVariant&) { done = true; });
        return WaitFor([&] { return done; });
    }
    int finished = 0;
    bool lastOk = false;

private:
    QWebEngineView* m_view;
};

class ViewsOnWebEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storage::SetRootFolderForTest(m_root.Path16());
        // Each pane is sized and shown so the web views placed in it have a real size to lay out
        // and load into.
        for (QWidget* pane : {&m_left, &m_main, &m_side})
        {
            pane->resize(600, 400);
            pane->show();
        }
    }
    void TearDown() override { storage::SetRootFolderForTest(std::nullopt); }

    std::string Html() const { return m_root.Path() + "html/"; }

    qm::test::GTempFolder m_root;
    GPageServer m_server;
    GRecordingCommandCallback m_commands;
    GRecordingHandler m_handler;
    // The factory gets the recording handler, so any address a host hands to the user's browser
    // shows up in m_handler.opened.
    GBrowserWindowFactory m_hosts{&m_handler};
    QWidget m_left;
    QWidget m_main;
    QWidget m_side;
};

TEST_F(ViewsOnWebEngineTest, SettingsPageNavigationsAreNeverRoutedAndWriteTheSettings)
{
    m_server.Serve("/x.html", Page("<p>outside</p>"));
    m_root.Write("html/config.html",
                 Page("<a id=\"set\" href=\"config.html?serverType=1_fastClose=0_x=9\">save</a>"
                      "<a id=\"internal\" href=\"torvanelle_page_charts\">charts</a>"
                      "<a id=\"outside\" href=\"" +
                      m_server.Url("/x.html") + "\">outside</a>"));
    GConfigView view(&m_commands, m_hosts);
    QWidget* window = view.Create(&m_main);
    ASSERT_NE(window, nullptr);
    // The view is given its own window before Show, which places that window in its pane.
    view.SetWindow(window);
    GLoadWatch watch(window);
    ASSERT_NE(watch.View(), nullptr);

    int before = watch.finished;
    // With no stored settings the page opens with serverType=0 and fastClose=1 in its query; Show
    // also hands the window to the main pane, which is pane number 2.
    view.Show(true, {}, 0);
    ASSERT_TRUE(watch.WaitForLoad(before, "file://" + Html() + "config.html?serverType=0_fastClose=1"))
        << watch.Url();
    ASSERT_EQ(m_commands.PaneWindows().size(), 1u);
    EXPECT_EQ(m_commands.PaneWindows()[0], std::make_pair(2, window));

    before = watch.finished;
    // Following the link makes OnBeforeNavigate write the query's known keys to the settings file;
    // the unknown x=9 does not come back when the page is next opened.
    ASSERT_TRUE(watch.Click("a#set"));
    ASSERT_TRUE(watch.WaitForLoad(before, "file://" + Html() + "config.html?serverType=1_fastClose=0_x=9"));
    const std::u16string file = settings::SettingsFile();
    // The "?" default tells a missing key apart from a written value.
    EXPECT_EQ(settings::ReadSetting(file, settings::kMainSection, settings::kServerType, u"?"), u"1");
    EXPECT_EQ(settings::ReadSetting(file, settings::kMainSection, settings::kFastClose, u"?"), u"0");

    // Shown again: the page opens with the stored values; an internal link
    // of the settings page is followed like any other, without a command.
    before = watch.finished;
    view.Show(true, {}, 0);
    ASSERT_TRUE(watch.WaitForLoad(before, "file://" + Html() + "config.html?serverType=1_fastClose=0"));
    ASSERT_TRUE(watch.Click("a#internal"));
    EXPECT_TRUE(watch.WaitForUrl("file://" + Html() + "torvanelle_page_charts"));

    before = watch.finished;
    view.Show(true, {}, 0);
    ASSERT_TRUE(watch.WaitForLoad(before, "file://" + Html() + "config.html?serverType=1_fastClose=0"));
    // Not routed either: the link is not handed to the user's browser. (The
    // web engine itself keeps local pages from loading remote addresses.)
    ASSERT_TRUE(watch.Click("a#outside"));
    EXPECT_TRUE(watch.WaitForUrl(m_server.Url("/x.html")));
    // Settle gives any late command or browser-open request time to arrive before the checks
    // below.
    Settle();

    EXPECT_TRUE(m_commands.Posted().empty());
    EXPECT_TRUE(m_handler.opened.empty());
}

TEST_F(ViewsOnWebEngineTest, GeneratedLocalPageLinksBecomePlayCommands)
{
    // The generator fills the macros of these templates: one head per page, a begin and end per
    // line, one item per game, and a shared foot.
    m_root.Write("html/local_head_new.html",
                 "<!DOCTYPE html><html><body><p>_MACRO_VELTRIQUE_NUMBER_ games</p>");
    m_root.Write("html/local_head_old.html",
                 "<!DOCTYPE html><html><body><p>_MACRO_VELTRIQUE_NUMBER_ old</p>");
    m_root.Write("html/local_line_begin.html", "<div>");
    m_root.Write("html/local_line_end.html", "</div>");
    m_root.Write("html/local_item.html",
                 "<a class=\"game\" href=\"_MACRO_VELTRIQUE_SWF_\">_MACRO_VELTRIQUE_NAME_</a>");
    m_root.Write("html/local_foot.html", "</body></html>");
    // One game folder, id 31, with a name and a player file for its item link.
    m_root.Write("data/31/config.ini", "[main]\r\nname=Star Game\r\nswf=31.swf\r\n");
    m_root.Write("data/31/31.swf", "FWS");

    std::unique_ptr<GGroupTable> table = MakeGroupTable(&m_commands, m_hosts);
    ASSERT_TRUE(table->CreateViews(&m_left, &m_main, &m_side));
    for (int id = 1; id <= view::kCount; ++id)
    {
        // Creating the views leaves every one of them hidden until its group is shown.
        EXPECT_TRUE(table->Views().Find(id)->Window()->isHidden()) << id;
    }
    GLoadWatch local(table->Views().Find(view::kLocal)->Window());
    ASSERT_NE(local.View(), nullptr);

    // The stale flag makes the local view regenerate the pages before its first navigation.
    storage::MarkLocalPagesStale();
    table->ShowGroup(6, {}, 0);
    ASSERT_TRUE(local.WaitForUrl("file://" + Html() + "local_new.html"));
    ASSERT_TRUE(WaitFor([&] { return local.finished > 0; }));
    // The game link does not navigate: it becomes command 8 (the play group) with the game's name
    // and id 31, and the page stays on local_new.html.
    ASSERT_TRUE(local.Click("a.game"));
    ASSERT_TRUE(WaitFor([&] { return !m_commands.Posted().empty(); }));
    Settle();
    EXPECT_EQ(m_commands.Posted(), (std::vector<TPostedCommand>{{8, {u"Star Game"}, 31}}));
    EXPECT_EQ(local.Url(), "file://" + Html() + "local_new.html");
    EXPECT_TRUE(m_handler.opened.empty());

    // The flag was taken by the first show, so the "old" argument just navigates to the old page
    // without regenerating.
    table->ShowGroup(6, {u"old"}, 0);
    EXPECT_TRUE(local.WaitForUrl("file://" + Html() + "local_old.html"));
}

TEST_F(ViewsOnWebEngineTest, OfflinePagePicturesLoadAsTheyComeIntoView)
{
    // The installed templates and style, below a root folder whose path
    // holds characters that only survive in an escaped file address.
    const std::string root = m_root.MakeFolder("my games/#1 100%?") + "Quillmoor/";
    // m_root.Write takes paths relative to the temporary folder, so the nested root is addressed
    // through its relative part.
    const std::string relative = root.substr(m_root.Path().size());
    storage::SetRootFolderForTest(Utf8ToUtf16(root));
    // The installed templates and style are copied into the nested root's html folder; a file that
    // cannot be read is written empty.
    for (const std::u16string& name : storage::HtmlPageNames())
        m_root.Write(relative + "html/" + Utf16ToUtf8(name),
                     fs::ReadFile(storage::InstalledHtmlFolder() + name).value_or(""));
    // A one-pixel picture for each of 60 games: twelve rows, far more than
    // the pane shows.
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00!\xf9\x04\x00\x00"
                          "\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                          "D\x01\x00;",
                          43);
    for (int id = 100; id < 160; ++id)
    {
        const std::string folder = relative + "data/" + std::to_string(id) + "/";
        // The gif key names the picture file, which is written next to the player file as the bare
        // id.
        m_root.Write(folder + "config.ini", "[main]\r\nname=g" + std::to_string(id) +
                                                "\r\nswf=" + std::to_string(id) +
                                                ".swf\r\ngif=" + std::to_string(id) + "\r\n");
        m_root.Write(folder + std::to_string(id) + ".swf", "FWS");
        m_root.Write(folder + std::to_string(id), gif);
    }

    std::unique_ptr<GGroupTable> table = MakeGroupTable(&m_commands, m_hosts);
    ASSERT_TRUE(table->CreateViews(&m_left, &m_main, &m_side));
    GLoadWatch local(table->Views().Find(view::kLocal)->Window());
    ASSERT_NE(local.View(), nullptr);
    storage::MarkLocalPagesStale();
    table->ShowGroup(6, {}, 0);
    // No frame lays out the pane in this test, so the view is given its size directly; which
    // pictures count as in view depends on it.
    local.View()->resize(600, 400); // as its pane would lay it out
    ASSERT_TRUE(WaitFor([&] { return local.finished > 0 && local.lastOk; }));
    EXPECT_EQ(Utf8ToUtf16(local.Url()), net::LocalPageAddress(net::page::kLocal, {}));

    // The pictures of the first rows load, with their escaped addresses;
    // those far below wait.
    const std::string loaded = "Array.from(document.querySelectorAll('.game img'))"
                               ".filter(i => i.complete && i.naturalWidth === 1).length";
    // Counts the pictures that have finished loading at their one-pixel size; at least five rows'
    // worth must arrive.
    ASSERT_TRUE(WaitFor([&] { return local.Evaluate(loaded).toInt() >= 5; }));
    Settle();
    const int first = local.Evaluate(loaded).toInt();
    EXPECT_LT(first, 60);
    // Each picture not yet loaded still carries data-src, so pictures lose it once they load and
    // the two counts add up to 60.
    EXPECT_EQ(local.Evaluate("document.querySelectorAll('.game img[data-src]').length").toInt(), 60 - first);
    EXPECT_TRUE(local.Evaluate("document.querySelector('.game img').src.startsWith('file:///')").toBool());
    EXPECT_FALSE(local.Evaluate("document.querySelectorAll('.game img')[59].hasAttribute('src')").toBool());

    // Scrolled to the end, the last picture loads too.
    local.Evaluate("window.scrollTo(0, document.body.scrollHeight)");
    EXPECT_TRUE(WaitFor(
        [&]
        {
            return local
                .Evaluate("(i => i.complete && i.naturalWidth === 1)"
                          "(document.querySelectorAll('.game img')[59])")
                .toBool();
        }));
    // Points storage back at the temporary folder itself, as SetUp left it.
    storage::SetRootFolderForTest(m_root.Path16());
}

} // namespace
