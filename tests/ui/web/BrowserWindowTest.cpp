// The page host on the real web engine against a loopback server: what it
// lets load, what it routes, and how the server sees its own navigations.

#include "ui/web/BrowserWindow.h"

#include "storage/StorageLayout.h"
#include "tests/support/CatalogueHostGuard.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ViewTestSupport.h"
#include "tests/support/WebTestSupport.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace
{

using namespace qm;
using qm::test::GPageServer;
using qm::test::GRecordingCommandCallback;
using qm::test::GRecordingHandler;
using qm::test::Settle;
using qm::test::TPostedCommand;
using qm::test::WaitFor;
using Args = std::vector<std::u16string>;

// UTF-16 to UTF-8 through QString, so recorded addresses can be compared with std::string and
// printed in failure messages.
std::string U8(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

/// A page with one link (or form, or frame) to act on.
std::string Page(const std::string& body)
{
    // Declares UTF-8 in the head so the engine reads every served body the same way.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + body + "</body></html>";
}

/// A callback that records the addresses it is asked about and answers as
/// told.
class GRecordingCallback : public GPageHostCallback
{
public:
    explicit GRecordingCallback(bool answer) : m_answer(answer) {}
    // Records every address it is asked about, in order, then gives the fixed answer; tests use
    // the record to see which navigations were put to the callback at all.
    bool OnBeforeNavigate(const std::u16string& address) override
    {
        asked.push_back(address);
        return m_answer;
    }
    std::vector<std::u16string> asked;

private:
    bool m_answer;
};

// Each test gets a temporary storage root, a loopback page server that also serves as the
// catalogue's host, recorders for posted commands and for addresses handed to the user's browser,
// and a shown 800x600 parent for the host.
class BrowserWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Files written through m_root land in the client's own folders (data, config, html),
        // which the host treats differently from other files.
        storage::SetRootFolderForTest(m_root.Path16());
        m_parent.resize(800, 600);
        // The parent is shown so the view gets real geometry and synthetic mouse clicks can reach
        // it.
        m_parent.show();
    }

    void TearDown() override
    {
        // The host goes first, while the storage root still points at the temporary folder; the
        // root is cleared afterwards.
        m_host.reset();
        storage::SetRootFolderForTest(std::nullopt);
    }

    /// Makes the host (with the callback, if any) in the shown parent.
    void MakeHost(GPageHostCallback* callback = nullptr)
    {
        // The command recorder gets routed links, the optional callback is asked before
        // navigations, and the handler recorder gets addresses meant for the user's browser.
        m_host = std::make_unique<GBrowserWindow>(&m_commands, callback, &m_handler);
        ASSERT_NE(m_host->Create(&m_parent, true), nullptr);
        // The window is expected to be a QWebEngineView; qobject_cast gives null otherwise.
        m_view = qobject_cast<QWebEngineView*>(m_host->Window());
        ASSERT_NE(m_view, nullptr);
        m_view->resize(800, 600);
        // Counts main-frame loads and keeps the result of the last, so helpers can wait for a load
        // after a snapshot of the count instead of any load at all.
        QObject::connect(m_view, &QWebEngineView::loadFinished,
                         [this](bool ok)
                         {
                             ++m_finished;
                             m_lastOk = ok;
                         });
    }

    /// The host's own navigation to a served page; true when it loaded.
    bool Open(const std::string& path)
    {
        // Snapshot first, so a load that ended before this navigation does not count.
        const int before = m_finished;
        // Navigate refuses when the host has no window or the address is empty.
        if (!m_host->Navigate(m_server.Url16(path)))
            return false;
        // True only when a later load finished and reported success.
        return WaitFor([&] { return m_finished > before; }) && m_lastOk;
    }

    /// Runs a script in the page and waits until it has run.
    bool Run(const std::string& script)
    {
        // The result comes back later through Qt's event loop, so done is only read through
        // WaitFor.
        bool done = false;
        m_view->page()->runJavaScript(QString::fromStdString(script),
                                      [&done](const QVariant&) { done = true; });
        return WaitFor([&] { return done; });
    }

    /// Runs a script in the page and returns its value.
    QVariant Evaluate(const std::string& script)
    {
        QVariant result;
        bool done = false;
        m_view->page()->runJavaScript(QString::fromStdString(script),
                                      [&](const QVariant& value)
                                      {
                                          result = value;
                                          done = true;
                                      });
        // If the script never answers, result stays an invalid QVariant, which callers read as
        // false or as an empty list.
        WaitFor([&] { return done; });
        return result;
    }

    /// Clicks the element as the user does: a mouse button pressed and
    /// released over it on the web engine's input widget. Until the page
    /// has seen the button go down (its input may not be ready right after
    /// the load) the click is made again.
    bool Click(const std::string& selector)
    {
        // The script returns null when nothing matches; otherwise it scrolls the element to the
        // middle, arms a once-only capturing mousedown listener that sets window.qmPressed, and
        // returns a viewport point. The x is 5 px inside the left edge, or the middle when the
        // element is under 10 px wide: left 100, width 80 gives 105; left 100, width 6 gives 103.
        const QVariantList point =
            Evaluate("(function () { var e = document.querySelector('" + selector +
                     "'); if (!e) return null; e.scrollIntoView({block: 'center'});"
                     " window.qmPressed = false;"
                     " window.addEventListener('mousedown', function () { window.qmPressed = true; },"
                     " {capture: true, once: true});"
                     " var r = e.getBoundingClientRect();"
                     " return [r.left + Math.min(r.width / 2, 5), r.top + r.height / 2]; })()")
                .toList();
        // No element, or a script that did not answer, gives a list that is not two numbers long.
        if (point.size() != 2)
            return false;
        const QPoint at(qRound(point[0].toDouble()), qRound(point[1].toDouble()));
        // The address before the click, so a click that navigated counts as seen.
        const std::string page = CurrentUrl();
        // Up to 10 clicks, each waited on for up to 1000 ms.
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            // The view's focus proxy, when it has one, is the widget that receives input; the
            // point is mapped into it from view coordinates.
            QWidget* input = m_view->focusProxy() != nullptr ? m_view->focusProxy() : m_view;
            QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, input->mapFrom(m_view, at));
            // Seen by the page, or the page has gone where the click led.
            if (WaitFor([&]
                        { return CurrentUrl() != page || Evaluate("window.qmPressed === true").toBool(); },
                        1000))
                return true;
        }
        // Ten clicks went unseen by the page.
        return false;
    }

    /// Clicks the element from a script: the page's own doing, no user's act.
    bool ScriptClick(const std::string& selector)
    {
        // Goes through element.click() in the page, so the engine sees no user gesture.
        return Run("document.querySelector('" + selector + "').click()");
    }

    // FullyEncoded keeps percent escapes, so the comparisons with m_server.Url strings work
    // character for character.
    std::string CurrentUrl() const { return m_view->url().toString(QUrl::FullyEncoded).toStdString(); }

    const bool m_app = (QCoreApplication::instance() != nullptr);
    qm::test::GTempFolder m_root;
    // Members are built in declaration order, so the server already exists when m_catalogue reads
    // its host.
    GPageServer m_server;
    // The server stands in for the catalogue.
    qm::test::GCatalogueHostGuard m_catalogue{m_server.Host16()};
    GRecordingCommandCallback m_commands;
    GRecordingHandler m_handler;
    // Declared before m_host, so the parent also outlives the host when the fixture is destroyed.
    QWidget m_parent;
    std::unique_ptr<GBrowserWindow> m_host;
    // Owned by the host; reset by each MakeHost.
    QWebEngineView* m_view = nullptr;
    int m_finished = 0;
    bool m_lastOk = false;
};

// The host's own navigation goes to the server as a POST whose body is the 26 bytes of
// GBrowserWindow::kMarker, ending in NUL. The path here would be routed as an internal link if the
// page had been sent there, yet nothing is posted or handed over.
TEST_F(BrowserWindowTest, OwnNavigationIsAPostCarryingTheMarkerAndIsNeverRouted)
{
    MakeHost();
    // An address that would be an internal link if the page had gone there.
    m_server.Serve("/dir/torvanelle_page_charts", Page("<p id=\"here\">charts</p>"));
    ASSERT_TRUE(Open("/dir/torvanelle_page_charts"));
    EXPECT_TRUE(m_commands.Posted().empty());
    EXPECT_TRUE(m_handler.opened.empty());
    std::vector<qm::test::TServedRequest> seen = m_server.RequestsFor("/dir/torvanelle_page_charts");
    // Exactly one request: the page was loaded once, not routed and then fetched again.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    ASSERT_EQ(seen[0].body.size(), 26u);
    // The length is passed so the comparison covers the final NUL; built from the pointer alone,
    // the string would end at it.
    EXPECT_EQ(seen[0].body, std::string(GBrowserWindow::kMarker, 26));
    EXPECT_EQ(seen[0].body.back(), '\0');
    EXPECT_EQ(CurrentUrl(), m_server.Url("/dir/torvanelle_page_charts"));
}

// Navigate needs a created window, Create needs a parent and works only once, and an empty address
// is refused.
TEST_F(BrowserWindowTest, NavigateNeedsAWindowAndAnAddress)
{
    GBrowserWindow host(&m_commands, nullptr, &m_handler);
    EXPECT_FALSE(host.Navigate(m_server.Url16("/x.html")));
    EXPECT_EQ(host.Window(), nullptr);
    // A null parent fails without using up the one Create call, as the next line shows.
    EXPECT_EQ(host.Create(nullptr, true), nullptr);
    // With false the window is left hidden, as checked below.
    ASSERT_NE(host.Create(&m_parent, false), nullptr);
    EXPECT_EQ(host.Create(&m_parent, false), nullptr); // only once
    EXPECT_TRUE(host.Window()->isHidden());
    EXPECT_FALSE(host.Navigate(u""));
}

struct TClickCase
{
    const char* name;
    std::string href; ///< "@" stands for the server's origin
    bool stored;      ///< the game 1234 "Some Name" is in the library
    // Compared in order with what the recording callback was given.
    std::vector<TPostedCommand> commands;
    bool toHandler; ///< the address goes to the user's browser
};

// Links whose paths hold "torvanelle_caregory_N", "torvanelle_page_charts" or
// "torvanelle_game_<name>_<id>.html" post a command and stay on the page. The game link posts 3,
// or 8 once the game is stored, with the name unescaped and the id as the number.
// "torvanelle_category_3", spelled this way, posts nothing. Other addresses, on the server or
// elsewhere, go to the handler. In every case the page is not left.
TEST_F(BrowserWindowTest, LinkClicksAreRoutedAndCancelled)
{
    const TClickCase cases[] = {
        {"category", "/c/torvanelle_caregory_3", false, {{5, {u"3"}, 0}}, false},
        {"charts", "torvanelle_page_charts", false, {{4, {}, 0}}, false},
        {"game to download",
         "/g/torvanelle_game_Some%20Name_1234.html",
         false,
         {{3, {u"Some Name"}, 1234}},
         false},
        {"stored game to play",
         "/g/torvanelle_game_Some%20Name_1234.html",
         true,
         {{8, {u"Some Name"}, 1234}},
         false},
        {"unknown internal link", "/c/torvanelle_category_3", false, {}, false},
        {"ordinary page of the server", "@/list_2.html", false, {}, true},
        {"page of another site", "http://other.localhost:9/page.html", false, {}, true},
    };
    MakeHost();
    m_server.Serve("/start.html", "");
    for (const TClickCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.stored)
        {
            // These files stay for the rest of the loop, so the "game to download" case must come
            // before this one.
            m_root.Write("data/1234/config.ini", "[main]\r\nname=Some Name\r\nswf=1234.swf\r\n");
            m_root.Write("data/1234/1234.swf", "FWS");
        }
        std::string href = c.href;
        // "@/list_2.html" becomes the server's full address for /list_2.html.
        if (href[0] == '@')
            href = m_server.Url(href.substr(1));
        m_server.Serve("/start.html", Page("<a id=\"x\" href=\"" + href + "\">go</a>"));
        // Cleared each time so every case sees only what its own click caused.
        m_commands.Clear();
        m_handler.opened.clear();
        // Cleared so the request check below covers only this case's load and click.
        m_server.requests.clear();
        ASSERT_TRUE(Open("/start.html"));
        const int finished = m_finished;
        ASSERT_TRUE(Click("a#x"));
        if (!c.commands.empty())
        {
            // The post arrives asynchronously; the wait comes before Settle so the exact
            // comparison sees it.
            EXPECT_TRUE(WaitFor([&] { return !m_commands.Posted().empty(); }));
        }
        if (c.toHandler)
        {
            EXPECT_TRUE(WaitFor([&] { return !m_handler.opened.empty(); }));
        }
        // Gives any extra posts, hand-overs or loads time to arrive, so duplicates would show in
        // the exact checks.
        Settle();
        EXPECT_EQ(m_commands.Posted(), c.commands);
        if (c.toHandler)
        {
            ASSERT_EQ(m_handler.opened.size(), 1u);
            // The handler gets the address as written in the link, with "@" already expanded.
            EXPECT_EQ(U8(m_handler.opened[0]), href);
        }
        else
        {
            EXPECT_TRUE(m_handler.opened.empty());
        }
        // The page stays: nothing else was asked of the server.
        for (const qm::test::TServedRequest& r : m_server.requests)
            EXPECT_TRUE(r.path == "/start.html" || r.path == "/favicon.ico") << r.method << " " << r.path;
        // The click did not reload the start page: it was fetched only by Open.
        EXPECT_EQ(m_server.RequestsFor("/start.html").size(), 1u);
        EXPECT_EQ(CurrentUrl(), m_server.Url("/start.html"));
        EXPECT_GE(m_finished, finished);
    }
}

// A target="_blank" link is routed by the same rules as a plain one. The internal one posts its
// command once, the external one goes to the handler, and neither leaves a window open nor gets
// fetched by the engine.
TEST_F(BrowserWindowTest, NewWindowLinksAreRoutedOnceAndOpenNoWindow)
{
    MakeHost();
    const std::string external = m_server.Url("/elsewhere.html");
    m_server.Serve("/start.html",
                   Page("<a id=\"in\" target=\"_blank\" href=\"/p/torvanelle_page_charts\">in</a>"
                        "<a id=\"out\" target=\"_blank\" href=\"" +
                        external + "\">out</a>"));
    ASSERT_TRUE(Open("/start.html"));

    ASSERT_TRUE(Click("a#in"));
    ASSERT_TRUE(WaitFor([&] { return !m_commands.Posted().empty(); }));
    Settle();
    EXPECT_EQ(m_commands.Posted(), (std::vector<TPostedCommand>{{4, {}, 0}}));
    EXPECT_TRUE(m_handler.opened.empty());
    EXPECT_EQ(m_host->OpenWindows(), 0);
    // The engine's window request is held as waiting until its address is known; once routed, it
    // is dropped.
    EXPECT_TRUE(WaitFor([&] { return m_host->NewWindowsWaiting() == 0; }));

    ASSERT_TRUE(Click("a#out"));
    ASSERT_TRUE(WaitFor([&] { return !m_handler.opened.empty(); }));
    Settle();
    EXPECT_EQ(m_handler.opened,
              (std::vector<std::u16string>{QString::fromStdString(external).toStdU16String()}));
    // Still one command: the external link posts nothing.
    EXPECT_EQ(m_commands.Posted().size(), 1u);
    EXPECT_EQ(m_host->OpenWindows(), 0);
    // The engine never fetched the external address itself.
    EXPECT_TRUE(m_server.RequestsFor("/elsewhere.html").empty());
    EXPECT_EQ(CurrentUrl(), m_server.Url("/start.html"));
}

// A search page asked for in a new window is let through: one window opens and loads it, and
// nothing is routed.
TEST_F(BrowserWindowTest, SearchPageAskedForInANewWindowOpensOne)
{
    MakeHost();
    m_server.Serve("/start.html", Page("<a id=\"s\" target=\"_blank\" href=\"/search.php?keyword=a\">s</a>"));
    m_server.Serve("/search.php?keyword=a", Page("<p>results</p>"));
    ASSERT_TRUE(Open("/start.html"));
    ASSERT_TRUE(Click("a#s"));
    EXPECT_TRUE(WaitFor([&] { return !m_server.RequestsFor("/search.php?keyword=a").empty(); }));
    EXPECT_EQ(m_host->OpenWindows(), 1);
    EXPECT_TRUE(m_commands.Posted().empty());
    EXPECT_TRUE(m_handler.opened.empty());
    // Closing the window ends it; the host forgets it.
    for (QWidget* w : QApplication::topLevelWidgets())
    {
        // The test's own view is a child of m_parent, so the only visible top-level web view is
        // the popup.
        if (qobject_cast<QWebEngineView*>(w) != nullptr && w->isVisible())
            w->close();
    }
    // Closing the popup's window removes it from the host's count.
    EXPECT_TRUE(WaitFor([&] { return m_host->OpenWindows() == 0; }));
}

// window.open with an empty address, named or not, never navigates; the host holds each as waiting
// and drops it once the time out passes.
TEST_F(BrowserWindowTest, PopupsThatNeverNavigateAreDroppedAfterTheirTimeOut)
{
    MakeHost();
    // 300 ms, so both popups expire well within the 10 s wait below.
    m_host->SetNewWindowTimeout(300);
    m_server.Serve("/start.html", Page("<button id=\"a\" onclick=\"window.open('')\">a</button>"
                                       "<button id=\"b\" onclick=\"window.open('', 'named')\">b</button>"
                                       "<button id=\"c\" onclick=\"window.open('/w/torvanelle_local_old')\">"
                                       "c</button>"));
    ASSERT_TRUE(Open("/start.html"));
    ASSERT_TRUE(Click("#a"));
    // The first popup is counted before the second click, so the wait below covers two expiries.
    ASSERT_TRUE(WaitFor([&] { return m_host->NewWindowsWaiting() == 1; }));
    ASSERT_TRUE(Click("#b"));
    EXPECT_TRUE(WaitFor([&] { return m_host->NewWindowsWaiting() == 0; }, 10000));
    EXPECT_EQ(m_host->OpenWindows(), 0);
    EXPECT_TRUE(m_commands.Posted().empty());
    EXPECT_TRUE(m_handler.opened.empty());
    // A script's window for an internal link is routed like a click.
    ASSERT_TRUE(Click("#c"));
    EXPECT_TRUE(WaitFor([&] { return !m_commands.Posted().empty(); }));
    // The internal path given to window.open posts its command with "old" as the argument, and no
    // window is kept.
    EXPECT_EQ(m_commands.Posted(), (std::vector<TPostedCommand>{{6, {u"old"}, 0}}));
    EXPECT_TRUE(WaitFor([&] { return m_host->NewWindowsWaiting() == 0; }));
    EXPECT_EQ(m_host->OpenWindows(), 0);
}

// The host is destroyed while a popup still waits under a 60 s time out.
TEST_F(BrowserWindowTest, HostGoesWhilePopupsWait)
{
    MakeHost();
    m_host->SetNewWindowTimeout(60000);
    m_server.Serve("/start.html", Page("<button id=\"a\" onclick=\"window.open('')\">a</button>"));
    ASSERT_TRUE(Open("/start.html"));
    ASSERT_TRUE(Click("#a"));
    ASSERT_TRUE(WaitFor([&] { return m_host->NewWindowsWaiting() == 1; }));
    // QPointer becomes null when the view is deleted, which shows the view went with the host.
    QPointer<QWebEngineView> view = m_view;
    m_host.reset();
    EXPECT_TRUE(view.isNull());
    // Lets queued events for the waiting popup run after the host is gone.
    Settle(200);
}

// about:blank frames load unasked, an internal link in a frame is routed and cancelled, and a
// search page loads in its frame.
TEST_F(BrowserWindowTest, FramesAreFilteredButAboutBlankLoads)
{
    // Answering true lets routing go on as usual; the record shows whether about:blank was ever
    // put to the callback.
    GRecordingCallback route(true);
    MakeHost(&route);
    m_server.Serve("/frames.html", Page("<iframe id=\"blank\" src=\"about:blank\"></iframe>"
                                        "<iframe id=\"inner\" src=\"/f/torvanelle_page_tuijian\"></iframe>"
                                        "<iframe id=\"search\" src=\"/f/search.php?q=1\"></iframe>"));
    m_server.Serve("/f/search.php?q=1", Page("<p>found</p>"));
    ASSERT_TRUE(Open("/frames.html"));
    // Both the routed frame and the loaded search frame are waited for before checking.
    ASSERT_TRUE(WaitFor([&] { return !m_commands.Posted().empty(); }));
    ASSERT_TRUE(WaitFor([&] { return !m_server.RequestsFor("/f/search.php?q=1").empty(); }));
    Settle();
    // The inner frame's internal link was routed and cancelled; the search
    // frame loaded.
    EXPECT_EQ(m_commands.Posted(), (std::vector<TPostedCommand>{{7, {}, 0}}));
    EXPECT_TRUE(m_handler.opened.empty());
    EXPECT_TRUE(m_server.RequestsFor("/f/torvanelle_page_tuijian").empty());

    // A frame sent to "about:blank" goes there without being routed.
    auto frameAddress = [&](const char* id)
    {
        // Reads a frame's address through its contentWindow; a script that does not answer with a
        // string gives an empty address.
        QString address;
        bool done = false;
        m_view->page()->runJavaScript(
            QStringLiteral("document.getElementById('%1').contentWindow.location.href")
                .arg(QString::fromLatin1(id)),
            [&](const QVariant& v)
            {
                address = v.toString();
                done = true;
            });
        WaitFor([&] { return done; });
        return address.toStdString();
    };
    EXPECT_EQ(frameAddress("blank"), "about:blank");
    EXPECT_EQ(frameAddress("search"), m_server.Url("/f/search.php?q=1"));
    // The script ends with 0, so its result is a plain number.
    ASSERT_TRUE(Run("document.getElementById('search').contentWindow.location.href = 'about:blank'; 0"));
    EXPECT_TRUE(WaitFor([&] { return frameAddress("search") == "about:blank"; }));
    // So does the page itself.
    ASSERT_TRUE(Run("location.href = 'about:blank'; 0"));
    EXPECT_TRUE(WaitFor([&] { return CurrentUrl() == "about:blank"; }));
    // None of the about:blank navigations, of a frame or of the page, was put to the callback.
    for (const std::u16string& asked : route.asked)
        EXPECT_NE(U8(asked), "about:blank");
    EXPECT_TRUE(m_handler.opened.empty());
    // Still only the inner frame's command.
    EXPECT_EQ(m_commands.Posted().size(), 1u);
}

TEST_F(BrowserWindowTest, SearchFormPostLoadsInThePageAndOtherPostsAreRouted)
{
    MakeHost();
    // "ACTION" is replaced by each form's target.
    const std::string form = "<form id=\"f\" method=\"post\" action=\"ACTION\"><input name=\"keyword\" "
                             "value=\"abc\"></form>";
    auto withAction = [&](const std::string& action)
    {
        std::string f = form;
        // 6 is the length of "ACTION".
        f.replace(f.find("ACTION"), 6, action);
        return Page(f);
    };
    m_server.Serve("/search.php", Page("<p>results</p>"));
    m_server.Serve("/start.html", withAction("search.php"));
    ASSERT_TRUE(Open("/start.html"));
    const int finished = m_finished;
    // Submitted from a script; the POST to the search page loads in the view anyway.
    ASSERT_TRUE(Run("document.getElementById('f').submit(); 0"));
    ASSERT_TRUE(WaitFor([&] { return m_finished > finished; }));
    std::vector<qm::test::TServedRequest> seen = m_server.RequestsFor("/search.php");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // The form's one field, form-encoded.
    EXPECT_EQ(seen[0].body, "keyword=abc");
    EXPECT_EQ(CurrentUrl(), m_server.Url("/search.php"));
    EXPECT_TRUE(m_commands.Posted().empty());
    EXPECT_TRUE(m_handler.opened.empty());

    // A form posting anywhere else is routed like a click.
    m_server.Serve("/start.html", withAction("/post/torvanelle_caregory_9"));
    // The form now posts to an internal path; the page is opened again with it.
    ASSERT_TRUE(Open("/start.html"));
    ASSERT_TRUE(Run("document.getElementById('f').submit(); 0"));
    ASSERT_TRUE(WaitFor([&] { return !m_commands.Posted().empty(); }));
    Settle();
    // The same path rule as for links: "torvanelle_caregory_9" posts 5 with "9".
    EXPECT_EQ(m_commands.Posted(), (std::vector<TPostedCommand>{{5, {u"9"}, 0}}));
    // The routed POST never reached the server.
    EXPECT_TRUE(m_server.RequestsFor("/post/torvanelle_caregory_9").empty());
}

// A callback answering false lets the navigation load as an ordinary request, with no routing.
TEST_F(BrowserWindowTest, CallbackLetsNavigationsPassUnrouted)
{
    GRecordingCallback pass(false);
    MakeHost(&pass);
    m_server.Serve("/start.html", Page("<a id=\"x\" href=\"/c/torvanelle_caregory_3\">go</a>"));
    m_server.Serve("/c/torvanelle_caregory_3", Page("<p>followed</p>"));
    ASSERT_TRUE(Open("/start.html"));
    EXPECT_TRUE(pass.asked.empty()); // the host's own navigation is not asked about
    ASSERT_TRUE(Click("a#x"));
    ASSERT_TRUE(WaitFor([&] { return !m_server.RequestsFor("/c/torvanelle_caregory_3").empty(); }));
    EXPECT_TRUE(WaitFor([&] { return CurrentUrl() == m_server.Url("/c/torvanelle_caregory_3"); }));
    // The callback was asked once, with the full address.
    EXPECT_EQ(pass.asked, (std::vector<std::u16string>{m_server.Url16("/c/torvanelle_caregory_3")}));
    // GET: only the host's own navigation is the marker POST.
    EXPECT_EQ(m_server.RequestsFor("/c/torvanelle_caregory_3")[0].method, "GET");
    EXPECT_TRUE(m_commands.Posted().empty());
    EXPECT_TRUE(m_handler.opened.empty());
}

// The callback is asked once; answering true routes and cancels as if there were no callback.
TEST_F(BrowserWindowTest, CallbackAnsweringTrueLeavesRoutingAsUsual)
{
    GRecordingCallback route(true);
    MakeHost(&route);
    m_server.Serve("/start.html", Page("<a id=\"x\" href=\"/c/torvanelle_caregory_3\">go</a>"));
    ASSERT_TRUE(Open("/start.html"));
    ASSERT_TRUE(Click("a#x"));
    ASSERT_TRUE(WaitFor([&] { return !m_commands.Posted().empty(); }));
    Settle();
    EXPECT_EQ(route.asked.size(), 1u);
    EXPECT_EQ(m_commands.Posted(), (std::vector<TPostedCommand>{{5, {u"3"}, 0}}));
    EXPECT_EQ(CurrentUrl(), m_server.Url("/start.html"));
}

TEST_F(BrowserWindowTest, CodePageEscapesReachTheRouterByteForByte)
{
    // The router must get the percent-escaped bytes of the address as they are and decode them in
    // code page 936.
    MakeHost();
    // "测试" in code page 936 is B2 E2 CA D4; "%E6%B5%8B" would decode as
    // UTF-8 if the address were turned into readable text first.
    m_server.Serve("/start.html", Page("<a id=\"x\" href=\"/g/torvanelle_game_%B2%E2%CA%D4_5.html\">a</a>"
                                       "<a id=\"y\" href=\"/g/torvanelle_game_%E6%B5%8B_6.html\">b</a>"));
    ASSERT_TRUE(Open("/start.html"));
    ASSERT_TRUE(Click("a#x"));
    ASSERT_TRUE(Click("a#y"));
    // The first routed click leaves the page in place, so the second link can be clicked on it.
    ASSERT_TRUE(WaitFor([&] { return m_commands.Posted().size() >= 2; }));
    Settle();
    ASSERT_EQ(m_commands.Posted().size(), 2u);
    // The four escaped bytes give the two characters; 5 comes from the end of the path.
    EXPECT_EQ(m_commands.Posted()[0], (TPostedCommand{3, {u"测试"}, 5}));
    // Three UTF-8 bytes read as code page 936: not the character 测.
    EXPECT_EQ(m_commands.Posted()[1].number, 6);
    EXPECT_NE(m_commands.Posted()[1].arguments, Args{u"测"});
}

// A local page outside the library loads as a plain file, without the marker POST, and its links
// are still routed.
TEST_F(BrowserWindowTest, LocalPagesLoadPlainly)
{
    MakeHost();
    // Write returns the absolute path of the file it made.
    const std::string file =
        m_root.Write("html/about.html", Page("<a id=\"x\" href=\"torvanelle_local_new\">n</a>"));
    const int before = m_finished;
    ASSERT_TRUE(m_host->Navigate(u"file://" + QString::fromStdString(file).toStdU16String()));
    ASSERT_TRUE(WaitFor([&] { return m_finished > before; }));
    EXPECT_TRUE(m_lastOk);
    EXPECT_EQ(CurrentUrl(), "file://" + file);
    ASSERT_TRUE(Click("a#x"));
    ASSERT_TRUE(WaitFor([&] { return !m_commands.Posted().empty(); }));
    // The relative "torvanelle_local_new" is routed with "new" as the argument.
    EXPECT_EQ(m_commands.Posted(), (std::vector<TPostedCommand>{{6, {u"new"}, 0}}));
}

} // namespace

namespace
{

TEST_F(BrowserWindowTest, AHostWithoutScriptsShowsPicturesButRunsNoScript)
{
    // A description downloaded from the catalogue is shown as a local page:
    // a script in it could read the user's files (and hand them to a link).
    for (const bool disabled : {false, true})
    {
        SCOPED_TRACE(disabled ? "scripts disabled" : "scripts enabled");
        // Each pass makes a new host and view; the old ones go when m_host is replaced.
        MakeHost();
        if (disabled)
            m_host->DisableScripts();
        const std::string secret = m_root.Write("config/secret.txt", "secret");
        // The length is passed because the bytes contain NULs that would end a C string.
        const std::string picture = m_root.Write(
            "data/1/1", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9"
                                    "\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02"
                                    "\x02D\x01\x00;",
                                    43));
        // The script tries a synchronous read of the secret file and then sets the title; the
        // title shows whether the script ran.
        const std::string file = m_root.Write(
            "data/1/1.html",
            Page("<img id=\"p\" src=\"file://" + picture +
                 "\"><script>var r = 'unset';"
                 "try { var x = new XMLHttpRequest(); x.open('GET', 'file://" +
                 secret +
                 "', false); x.send(); r = 'read:' + x.responseText; } catch (e) { r = 'blocked'; }"
                 "document.title = 'script ran';</script>"));
        const int before = m_finished;
        ASSERT_TRUE(m_host->Navigate(u"file://" + QString::fromStdString(file).toStdU16String()));
        ASSERT_TRUE(WaitFor([&] { return m_finished > before; }));
        // The title changes exactly when scripts are enabled.
        EXPECT_EQ(m_view->title() == QStringLiteral("script ran"), !disabled);
        QVariant width;
        bool done = false;
        // Runs in the application world, which page settings for JavaScript do not stop, so the
        // probe works in both passes.
        m_view->page()->runJavaScript(QStringLiteral("document.getElementById('p').naturalWidth"),
                                      QWebEngineScript::ApplicationWorld,
                                      [&](const QVariant& value)
                                      {
                                          width = value;
                                          done = true;
                                      });
        ASSERT_TRUE(WaitFor([&] { return done; }));
        EXPECT_EQ(width.toInt(), 1); // the picture shows either way
    }
}

// Calling PrepareWebEngine again must not add its flags a second time or drop a flag the user set.
// When offscreen it also adds --disable-gpu and sets QT_QUICK_BACKEND only if unset; as root it
// sets the sandbox variable.
TEST(PrepareWebEngineTest, SetsTheEngineFlagsOnceEach)
{
    // main() prepared the engine already; preparing again adds nothing twice
    // and keeps flags set by the user.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --user-flag");
    qm::PrepareWebEngine();
    // Split into single flags, so a duplicate counts as 2.
    const QList<QByteArray> flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ');
    EXPECT_EQ(flags.count("--process-per-site"), 1);
    EXPECT_EQ(flags.count("--js-flags=--wasm-lazy-compilation"), 1);
    EXPECT_EQ(flags.count("--user-flag"), 1);
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
    {
        EXPECT_EQ(flags.count("--disable-gpu"), 1);
        // Without a GPU the views draw through Qt Quick's software
        // renderer, unless the user chose a backend.
        EXPECT_FALSE(qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"));
        const QByteArray before = qgetenv("QT_QUICK_BACKEND");
        qputenv("QT_QUICK_BACKEND", "users-choice");
        qm::PrepareWebEngine();
        EXPECT_EQ(qgetenv("QT_QUICK_BACKEND"), "users-choice");
        // The environment is restored for later tests.
        qputenv("QT_QUICK_BACKEND", before);
    }
    if (geteuid() == 0)
    {
        EXPECT_FALSE(qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"));
    }
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
}

} // namespace

namespace
{

// Reloading a page reached by a click, and going back in history, are not routed.
TEST_F(BrowserWindowTest, ReloadAndHistoryAreNotRouted)
{
    MakeHost();
    m_server.Serve("/start.html", Page("<a id=\"s\" href=\"search.php?k=1\">s</a>"));
    m_server.Serve("/search.php?k=1", Page("<p>results</p>"));
    ASSERT_TRUE(Open("/start.html"));
    ASSERT_TRUE(Click("a#s"));
    // search.php loads in the page, so the view ends up there.
    ASSERT_TRUE(WaitFor([&] { return CurrentUrl() == m_server.Url("/search.php?k=1") && m_lastOk; }));
    // Reloading returns to the same page (its name would be handed to the
    // user's browser if it were routed).
    const size_t searches = m_server.RequestsFor("/search.php?k=1").size();
    ASSERT_TRUE(Run("location.reload(); 0"));
    EXPECT_TRUE(WaitFor([&] { return m_server.RequestsFor("/search.php?k=1").size() > searches; }));
    ASSERT_TRUE(Run("history.back(); 0"));
    EXPECT_TRUE(WaitFor([&] { return CurrentUrl() == m_server.Url("/start.html"); }));
    Settle();
    EXPECT_EQ(CurrentUrl(), m_server.Url("/start.html"));
    EXPECT_TRUE(m_handler.opened.empty());
    EXPECT_TRUE(m_commands.Posted().empty());
}

// A renderer that dies is answered with one reload; dying again right after is not reloaded.
TEST_F(BrowserWindowTest, CrashedRendererIsReloadedButNotInALoop)
{
    MakeHost();
    m_server.Serve("/start.html", Page("<p>here</p>"));
    ASSERT_TRUE(Open("/start.html"));
    // Ends the page's renderer (a child of this test) by its id.
    auto killRenderer = [&]
    {
        // A pid of 0 means there is no renderer to kill.
        const qint64 pid = m_view->page()->renderProcessPid();
        return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
    };
    const size_t before = m_server.RequestsFor("/start.html").size();
    ASSERT_TRUE(killRenderer());
    EXPECT_TRUE(WaitFor([&] { return m_host->CrashReloads() == 1; }));
    // The reload asks the server for the page again.
    EXPECT_TRUE(WaitFor([&] { return m_server.RequestsFor("/start.html").size() > before; }));
    // Waits for the new renderer, so the second kill hits the reloaded page.
    ASSERT_TRUE(WaitFor([&] { return m_view->page()->renderProcessPid() > 0; }));
    // Dying again right away is not answered with another reload.
    ASSERT_TRUE(killRenderer());
    // Long enough for a second reload to have been counted if there were one.
    Settle(1500);
    EXPECT_EQ(m_host->CrashReloads(), 1);
    // The host's next navigation brings the page back.
    ASSERT_TRUE(Open("/start.html"));
}

} // namespace

namespace
{

/// Stands in for the desktop's handlers of other schemes: the web engine
/// hands an address it cannot load to QDesktopServices, which asks the
/// handler registered for its scheme instead of starting a program.
class GDesktopSchemes final : public QObject
{
    Q_OBJECT
public:
    // QDesktopServices calls "Open" on this object by name for URLs of each scheme, so Open must
    // be invocable through Qt's meta-object system.
    explicit GDesktopSchemes(std::vector<QString> schemes) : m_schemes(std::move(schemes))
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    // Unregistered so no later URL is sent to a deleted object.
    ~GDesktopSchemes() override
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    Q_INVOKABLE void Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }

    // Full URL strings, in the order received.
    std::vector<std::string> opened;

private:
    std::vector<QString> m_schemes;
};

// For each non-web target, five ways of asking for it are each clicked by the user, and nothing
// reaches the desktop, the handler or the router; no window stays open and the page stays. Then
// the same ways with a web address reach the handler once per click.
TEST_F(BrowserWindowTest, NothingButWebAddressesReachesTheDesktopWhateverThePath)
{
    // Every way a page can ask for an address, each clicked by the user:
    // the router, a new window, a script in a click handler, and the web
    // engine's own handling of schemes it does not know.
    GDesktopSchemes desktop({QStringLiteral("mailto"), QStringLiteral("res"), QStringLiteral("smb"),
                             QStringLiteral("ssh"), QStringLiteral("foo"), QStringLiteral("file")});
    // Several targets end in search.php, the path that otherwise opens a window, so that path
    // alone does not let a non-web address through.
    const char* const targets[] = {
        "mailto:someone@example.test",
        "res://ieframe.dll/navcancl.htm",
        "smb://127.0.0.1/share/search.php",
        "ssh://user@127.0.0.1/search.php",
        "foo://x/search.php",
        "mailto:x@y.test/search.php",
        "file:///etc/search.php",
    };
    MakeHost();
    for (const char* target : targets)
    {
        SCOPED_TRACE(target);
        const std::string t = target;
        m_server.Serve("/start.html",
                       Page("<a id=\"link\" href=\"" + t +
                            "\">link</a>"
                            "<a id=\"blank\" target=\"_blank\" href=\"" +
                            t +
                            "\">blank</a>"
                            "<button id=\"open\" onclick=\"window.open('" +
                            t +
                            "')\">open</button>"
                            "<button id=\"href\" onclick=\"location.href = '" +
                            t +
                            "'\">href</button>"
                            "<button id=\"frame\" onclick=\"var f = document.createElement('iframe'); "
                            "f.src = '" +
                            t + "'; document.body.appendChild(f)\">frame</button>"));
        ASSERT_TRUE(Open("/start.html"));
        // Settle between clicks, so each click's effect arrives before the next.
        for (const char* how : {"#link", "#blank", "#open", "#href", "#frame"})
        {
            SCOPED_TRACE(how);
            ASSERT_TRUE(Click(how));
            Settle(300);
        }
        Settle(500);
        EXPECT_TRUE(desktop.opened.empty()) << desktop.opened.front();
        EXPECT_TRUE(m_handler.opened.empty()) << U8(m_handler.opened.front());
        EXPECT_TRUE(m_commands.Posted().empty());
        EXPECT_EQ(m_host->OpenWindows(), 0);
        EXPECT_EQ(CurrentUrl(), m_server.Url("/start.html"));
        // Cleared for the next target; commands are expected to stay empty throughout.
        desktop.opened.clear();
        m_handler.opened.clear();
    }
    // A web address through the same paths still reaches the user's browser,
    // once for each click.
    const std::string web = "http://elsewhere.localhost:9/page.html";
    m_server.Serve("/start.html", Page("<a id=\"link\" href=\"" + web +
                                       "\">link</a>"
                                       "<a id=\"blank\" target=\"_blank\" href=\"" +
                                       web +
                                       "\">blank</a>"
                                       "<button id=\"open\" onclick=\"window.open('" +
                                       web +
                                       "')\">open</button>"
                                       "<button id=\"href\" onclick=\"location.href = '" +
                                       web + "'\">href</button>"));
    ASSERT_TRUE(Open("/start.html"));
    // The number of hand-overs expected so far; each wait needs exactly one more.
    int clicks = 0;
    for (const char* how : {"#link", "#blank", "#open", "#href"})
    {
        SCOPED_TRACE(how);
        ASSERT_TRUE(Click(how));
        ++clicks;
        EXPECT_TRUE(WaitFor([&] { return static_cast<int>(m_handler.opened.size()) == clicks; }));
    }
    Settle();
    // Four clicks, four copies of the same address.
    EXPECT_EQ(m_handler.opened, std::vector<std::u16string>(4, QString::fromStdString(web).toStdU16String()));
    EXPECT_TRUE(desktop.opened.empty());
}

// A page acting without a user's click: for ten rounds 100 ms apart it opens windows, sends itself
// elsewhere, and clicks its own links. Nothing is handed over, opened, kept waiting or routed, and
// the search page is never fetched.
TEST_F(BrowserWindowTest, NoWindowAndNoHandOverWithoutTheUsersClick)
{
    MakeHost();
    const std::string web = "http://elsewhere.localhost:9/";
    // A page that, as it loads and for a while after, asks for windows and
    // sends itself to other sites, and clicks its own links.
    m_server.Serve("/search.php?k=1", Page("<p>results</p>"));
    m_server.Serve(
        "/pushy.html",
        Page("<a id=\"blank\" target=\"_blank\" href=\"" + web +
             "blank\">b</a>"
             "<a id=\"search\" target=\"_blank\" href=\"/search.php?k=1\">s</a>"
             "<a id=\"inner\" target=\"_blank\" href=\"/w/torvanelle_page_charts\">i</a>"
             "<script>var n = 0; function push() {"
             " window.open('" +
             web +
             "w' + n); window.open('/search.php?k=1'); window.open('');"
             " document.getElementById('blank').click(); document.getElementById('search').click();"
             " document.getElementById('inner').click();"
             " if (n % 2) location.href = '" +
             web + "h' + n; else location.replace('" + web +
             "r' + n);"
             " if (++n < 10) setTimeout(push, 100); }"
             " window.addEventListener('load', function () { setTimeout(push, 0); });</script>"));
    ASSERT_TRUE(Open("/pushy.html"));
    // Long enough for all ten rounds to have run after the load.
    Settle(2500);
    EXPECT_TRUE(m_handler.opened.empty()) << U8(m_handler.opened.front());
    EXPECT_EQ(m_host->OpenWindows(), 0);
    // Even the empty window.open('') calls leave nothing waiting.
    EXPECT_EQ(m_host->NewWindowsWaiting(), 0);
    EXPECT_TRUE(m_commands.Posted().empty());
    EXPECT_TRUE(m_server.RequestsFor("/search.php?k=1").empty());
    EXPECT_EQ(CurrentUrl(), m_server.Url("/pushy.html"));
    // Clicking from a script is the page's doing, not the user's.
    ASSERT_TRUE(ScriptClick("#blank"));
    ASSERT_TRUE(ScriptClick("#search"));
    Settle();
    EXPECT_TRUE(m_handler.opened.empty());
    EXPECT_EQ(m_host->OpenWindows(), 0);
}

// One user click lets through at most one window or hand-over, whatever the page does with it.
TEST_F(BrowserWindowTest, OneWindowOrHandOverForEachClick)
{
    MakeHost();
    const std::string web = "http://elsewhere.localhost:9/";
    m_server.Serve("/search.php?k=1", Page("<p>results</p>"));
    m_server.Serve("/start.html",
                   Page("<button id=\"many\" onclick=\"for (var i = 0; i < 5; ++i) window.open('" + web +
                        "w' + i); location.href = '" + web +
                        "h'\">many</button>"
                        "<button id=\"later\" onclick=\"setTimeout(function () { location.href = '" +
                        web + "l1'; }, 50); setTimeout(function () { location.href = '" + web +
                        "l2'; }, 400)\">later</button>"
                        "<button id=\"search\" onclick=\"window.open('/search.php?k=1'); window.open('" +
                        web +
                        "s')\">search</button>"
                        "<p id=\"plain\">text</p>"));
    ASSERT_TRUE(Open("/start.html"));
    // Five windows and a new address in one click: the first to arrive goes
    // to the user's browser, the rest nowhere.
    ASSERT_TRUE(Click("#many"));
    ASSERT_TRUE(WaitFor([&] { return !m_handler.opened.empty(); }));
    Settle(800);
    ASSERT_EQ(m_handler.opened.size(), 1u);
    // Either of the first two requests may arrive first.
    EXPECT_TRUE(U8(m_handler.opened[0]) == web + "w0" || U8(m_handler.opened[0]) == web + "h")
        << U8(m_handler.opened[0]);
    EXPECT_EQ(m_host->OpenWindows(), 0);

    ASSERT_TRUE(Click("#later"));
    ASSERT_TRUE(WaitFor([&] { return m_handler.opened.size() == 2; }));
    Settle(800);
    ASSERT_EQ(m_handler.opened.size(), 2u);
    // The 50 ms timer uses the click; the one at 400 ms is not handed over.
    EXPECT_EQ(U8(m_handler.opened[1]), web + "l1");

    // The catalogue's search page opens one window; nothing goes out with it.
    ASSERT_TRUE(Click("#search"));
    ASSERT_TRUE(WaitFor([&] { return m_host->OpenWindows() == 1; }));
    // The second window.open in the same handler is neither opened nor handed over.
    Settle(800);
    EXPECT_EQ(m_host->OpenWindows(), 1);
    EXPECT_EQ(m_handler.opened.size(), 2u);
    // The search window loaded its page once.
    EXPECT_EQ(m_server.RequestsFor("/search.php?k=1").size(), 1u);

    // A click on plain text is still a click: the page may answer it once.
    ASSERT_TRUE(Click("#plain"));
    // A click on plain text, then two navigations: only one of them is handed over, so the count
    // goes from 2 to 3.
    ASSERT_TRUE(Run("location.href = '" + web + "p1'; location.href = '" + web + "p2'; 0"));
    ASSERT_TRUE(WaitFor([&] { return m_handler.opened.size() == 3; }));
    Settle(800);
    EXPECT_EQ(m_handler.opened.size(), 3u);
    EXPECT_TRUE(m_commands.Posted().empty());
    // The page stays where it was.
    EXPECT_EQ(CurrentUrl(), m_server.Url("/start.html"));
}

} // namespace

namespace
{

struct TRedirectCase
{
    const char* name;
    std::string start;       ///< the host's own navigation: a served path, or "file:" + a path below the root
    std::string destination; ///< where the redirect points
    // Whether the view must end up at destination.
    bool followed;
};

TEST_F(BrowserWindowTest, RedirectsFollowTheRulesOfAClick)
{
    // Meta refreshes, scripts and HTTP redirects that lead to another site,
    // another scheme or a file outside the client's folders are not followed,
    // and nothing of theirs reaches the user's browser without a click.
    const std::string secret = m_root.Write("config/secret.txt", "secret words");
    const std::string other = "http://elsewhere.localhost:9/x.html";
    const std::string passwd = "file:///etc/passwd";
    const std::string own = m_server.Url("/landing.html");
    m_server.Serve("/landing.html", Page("<p>landed</p>"));
    auto refresh = [](const std::string& to)
    { return Page("<meta http-equiv=\"refresh\" content=\"0;url=" + to + "\"><p>refreshing</p>"); };
    auto script = [](const std::string& to)
    { return Page("<script>location.replace('" + to + "');</script>"); };
    m_server.Serve("/refresh-other.html", refresh(other));
    m_server.Serve("/refresh-file.html", refresh(passwd));
    m_server.Serve("/refresh-own.html", refresh(own));
    m_server.Serve("/script-other.html", script(other));
    m_server.Serve("/script-own.html", script(own));
    m_server.Redirect("/moved-other.html", other);
    m_server.Redirect("/moved-file.html", passwd);
    m_server.Redirect("/moved-own.html", own);
    // Starts in data/3, but the ".." steps lead to config/secret.txt.
    const std::string climb = "file://" + m_root.Path() + "data/3/../../config/secret.txt";
    const std::string five = "file://" + m_root.Path() + "data/5/five.html";
    const std::string link = "file://" + m_root.Path() + "data/6/link.html";
    m_root.Write("data/1/1.html", refresh(passwd));
    m_root.Write("data/2/2.html", refresh("file://" + secret));
    m_root.Write("data/3/3.html", refresh(climb));
    m_root.Write("data/4/4.html", refresh(other));
    // Resolves to data/5/five.html, still inside the library, so it is followed.
    m_root.Write("data/5/5.html", refresh("../5/five.html"));
    m_root.Write("data/5/five.html", Page("<p>five</p>"));
    m_root.MakeFolder("data/6");
    // The link's path is inside the library, but its target is outside it, so it is not followed.
    ASSERT_EQ(::symlink("/etc/passwd", (m_root.Path() + "data/6/link.html").c_str()), 0);
    m_root.Write("data/6/6.html", refresh("link.html"));
    // A local page in the html folder must not reach /etc/passwd either.
    m_root.Write("html/about.html", refresh(passwd));

    const TRedirectCase cases[] = {
        {"refresh to another site", "/refresh-other.html", other, false},
        {"refresh to a file", "/refresh-file.html", passwd, false},
        {"refresh within the site", "/refresh-own.html", own, true},
        {"script to another site", "/script-other.html", other, false},
        {"script within the site", "/script-own.html", own, true},
        {"HTTP redirect to another site", "/moved-other.html", other, false},
        {"HTTP redirect to a file", "/moved-file.html", passwd, false},
        {"HTTP redirect within the site", "/moved-own.html", own, true},
        {"description to /etc/passwd", "file:data/1/1.html", passwd, false},
        {"description to the config folder", "file:data/2/2.html", "file://" + secret, false},
        {"description climbing out of the library", "file:data/3/3.html", "file://" + secret, false},
        {"description to another site", "file:data/4/4.html", other, false},
        {"description within the library", "file:data/5/5.html", five, true},
        {"description to a link out of the library", "file:data/6/6.html", link, false},
        {"local page to /etc/passwd", "file:html/about.html", passwd, false},
    };
    // The whole table runs twice: once with scripts, and once on a new host with them disabled.
    for (const bool scripts : {true, false})
    {
        MakeHost();
        if (!scripts)
            m_host->DisableScripts();
        for (const TRedirectCase& c : cases)
        {
            // Script redirects cannot run without scripts, so those cases are skipped in the
            // second pass.
            if (!scripts && c.start.rfind("/script", 0) == 0)
                continue;
            SCOPED_TRACE(std::string(c.name) + (scripts ? "" : " (scripts off)"));
            const bool file = c.start.rfind("file:", 0) == 0;
            const std::string start =
                file ? "file://" + m_root.Path() + c.start.substr(5) : m_server.Url(c.start);
            const int before = m_finished;
            ASSERT_TRUE(m_host->Navigate(QString::fromStdString(start).toStdU16String()));
            ASSERT_TRUE(WaitFor([&] { return m_finished > before; }));
            if (c.followed)
            {
                // Followed redirects must arrive within 5 s.
                EXPECT_TRUE(WaitFor([&] { return CurrentUrl() == c.destination; }, 5000)) << CurrentUrl();
            }
            else
            {
                // Long enough for a late refresh to have fired; after it the view must be neither
                // at the destination nor on the other site.
                Settle(1200);
                EXPECT_NE(CurrentUrl(), c.destination);
                EXPECT_EQ(CurrentUrl().find("elsewhere"), std::string::npos) << CurrentUrl();
            }
            QString body;
            bool done = false;
            // The page's text must show neither a /etc/passwd line nor the secret, even if the
            // address does not match the destination.
            m_view->page()->toPlainText(
                [&](const QString& t)
                {
                    body = t;
                    done = true;
                });
            ASSERT_TRUE(WaitFor([&] { return done; }));
            EXPECT_EQ(body.indexOf(QStringLiteral("root:")), -1) << body.toStdString();
            EXPECT_EQ(body.indexOf(QStringLiteral("secret words")), -1);
        }
        // Over a whole pass no redirect reached the user's browser or the router.
        EXPECT_TRUE(m_handler.opened.empty()) << U8(m_handler.opened.front());
        EXPECT_TRUE(m_commands.Posted().empty());
    }
}

} // namespace

#include "BrowserWindowTest.moc"
