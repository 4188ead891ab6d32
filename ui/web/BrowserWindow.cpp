#include "ui/web/BrowserWindow.h"

#include "games/LinkRouter.h"
#include "platform/DefaultHandler.h"
#include "ui/CommandCallback.h"
#include "ui/dialogs/FlashInstallDialog.h"
#include "ui/web/FlashWindow.h"
#include "ui/web/NavigationRules.h"
#include "ui/web/UserGesture.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineHttpRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <utility>
#include <vector>

namespace qm
{
namespace
{

constexpr int kDefaultNewWindowTimeoutMs = 5000;
constexpr qint64 kCrashReloadIntervalMs = 10000;

std::u16string AddressOf(const QUrl& url)
{
    // Fully encoded: a readable form would decode %XX runs that happen to be
    // UTF-8 and damage the code-page escapes of the catalogue's links.
    return url.toString(QUrl::FullyEncoded).toStdU16String();
}

} // namespace

/// What the pages of one host ask of it.
class GBrowserWindowPages
{
public:
    /// The filter chain for a navigation the page did not get from Navigate;
    /// true lets it load.
    virtual bool AcceptPageNavigation(const QUrl& url) = 0;
    /// A redirect within the page's site; true lets it load.
    virtual bool AcceptSiteRedirect(const QUrl& url) = 0;
    /// The first address of a new window: true opens the window with it.
    /// granted: the window was asked for in answer to the user's act, so
    /// its address may go to the desktop.
    virtual bool AcceptNewWindow(QWebEnginePage& page, const QUrl& url, bool granted) = 0;
    /// A page asks for a new window.
    virtual void OnNewWindowRequest(QWebEngineNewWindowRequest& request) = 0;

protected:
    ~GBrowserWindowPages() = default;
};

namespace
{

/// What every page of a host is allowed: no window without the user's act,
/// and no address of an unknown scheme handed to the desktop by the engine
/// itself (it would start whatever program the desktop has for it).
void Restrict(QWebEnginePage& page)
{
    QWebEngineSettings* settings = page.settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

/// The page of the host's window and of the windows it opens.
class GHostPage : public QWebEnginePage
{
public:
    GHostPage(GBrowserWindowPages& host, QObject* parent) : QWebEnginePage(parent), m_host(host)
    {
        Restrict(*this);
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest& request) { m_host.OnNewWindowRequest(request); });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        // Whoever asks, and however: no other scheme loads, and no file
        // outside the client's own folders is shown.
        if (!web::IsLoadableScheme(url) || !web::IsShowableFile(url))
            return false;
        switch (type)
        {
        case NavigationTypeTyped:
            // Only the host itself loads addresses into its page: these are
            // its own navigations, which carry the marker.
            if (isMainFrame)
                return Accepted(url, isMainFrame);
            break;
        case NavigationTypeReload:
        case NavigationTypeBackForward:
            // Returning to a page already let through.
            return Accepted(url, isMainFrame);
        case NavigationTypeRedirect:
            // A server's redirect, a refresh or a script sending the page on
            // while it loads: within the site it continues what was let
            // through; to another site or scheme it is treated as a click.
            if (web::SameSite(url, this->url()) || web::SameSite(url, m_mainFrameUrl))
                return m_host.AcceptSiteRedirect(url) && Accepted(url, isMainFrame);
            break;
        default:
            break;
        }
        return m_host.AcceptPageNavigation(url) && Accepted(url, isMainFrame);
    }

    // New windows come through newWindowRequested, which tells whether the
    // user asked for them.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    bool Accepted(const QUrl& url, bool isMainFrame)
    {
        if (isMainFrame)
            m_mainFrameUrl = url;
        return true;
    }

    GBrowserWindowPages& m_host;
    QUrl m_mainFrameUrl; ///< the main frame's last navigation let through
};

/// A window the page asked for, held until its first navigation tells where
/// it goes; then routed once and dropped or opened.
class GNewWindowPage : public GHostPage
{
public:
    GNewWindowPage(GBrowserWindowPages& host, QObject* parent, bool granted)
        : GHostPage(host, parent), m_host(host), m_granted(granted)
    {
    }

    bool Waiting() const { return m_waiting; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!m_waiting)
            return GHostPage::acceptNavigationRequest(url, type, isMainFrame);
        m_waiting = false;
        if (web::IsLoadableScheme(url) && web::IsShowableFile(url) &&
            m_host.AcceptNewWindow(*this, url, m_granted))
            return true;
        deleteLater();
        return false;
    }

private:
    GBrowserWindowPages& m_host;
    bool m_waiting = true;
    bool m_granted;
};

/// The default handler as the router sees it: it passes an address on only
/// while the host allows it (in answer to the user's act), and at most one
/// address per permission.
class GGatedHandler final : public GDefaultHandler
{
public:
    explicit GGatedHandler(GDefaultHandler* handler) : m_handler(handler) {}

    bool Open(const std::u16string& address) override
    {
        if (!m_allowed || m_handler == nullptr)
            return false;
        m_allowed = false;
        m_opened = true;
        return m_handler->Open(address);
    }

    /// Allows one address for the routing that follows.
    void Allow(bool allowed)
    {
        m_allowed = allowed;
        m_opened = false;
    }

    /// Whether an address was passed on since Allow; ends the permission.
    bool TakeOpened()
    {
        m_allowed = false;
        return std::exchange(m_opened, false);
    }

private:
    GDefaultHandler* m_handler;
    bool m_allowed = false;
    bool m_opened = false;
};

} // namespace

class GBrowserWindow::TImpl : public GBrowserWindowPages
{
public:
    TImpl(GCommandCallback* commands, GCallback* callback, GDefaultHandler* handler)
        : m_callback(callback), m_handler(handler), m_router(commands, &m_handler)
    {
    }

    ~TImpl()
    {
        for (const QPointer<QWidget>& window : m_opened)
            delete window.data();
        for (const QPointer<GNewWindowPage>& page : m_waiting)
            delete page.data();
        delete m_view.data();
    }

    QWidget* Create(QWidget* parent, bool visible)
    {
        if (parent == nullptr || m_view != nullptr)
            return nullptr;
        auto* view = new QWebEngineView(parent);
        auto* page = new GHostPage(*this, view);
        view->setPage(page);
        m_gesture.Watch(view);
        if (m_scriptsDisabled)
            page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        QObject::connect(page, &QWebEnginePage::loadFinished, view,
                         [view](bool ok)
                         {
                             // The document is complete: keys go to the page.
                             if (ok)
                                 view->setFocus(Qt::OtherFocusReason);
                         });
        QObject::connect(page, &QWebEnginePage::renderProcessTerminated, view,
                         [this, page](QWebEnginePage::RenderProcessTerminationStatus status, int)
                         {
                             if (status != QWebEnginePage::NormalTerminationStatus)
                                 RecoverFromCrash(page);
                         });
        view->setVisible(visible);
        m_view = view;
        m_page = page;
        return view;
    }

    bool Navigate(const std::u16string& address)
    {
        if (m_view == nullptr || m_page == nullptr)
            return false;
        QUrl url(QString::fromStdU16String(address), QUrl::TolerantMode);
        if (!url.isValid() || url.isEmpty())
            return false;
        if (url.isLocalFile())
        {
            // A file address cannot take a body; it loads plainly.
            m_page->load(url);
            return true;
        }
        QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
        request.setPostData(QByteArray(kMarker, sizeof kMarker));
        m_page->load(request);
        return true;
    }

    QWidget* Window() const { return m_view.data(); }

    void DisableScripts()
    {
        m_scriptsDisabled = true;
        if (m_view)
            m_view->page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    }

    /// A crashed renderer leaves the view blank: its page comes back with a
    /// reload. A page that kills its renderer again right away is left blank
    /// instead of being reloaded over and over.
    void RecoverFromCrash(QWebEnginePage* page)
    {
        if (m_lastRecovery.isValid() && m_lastRecovery.elapsed() < kCrashReloadIntervalMs)
            return;
        m_lastRecovery.start();
        ++m_recoveries;
        QTimer::singleShot(0, page, [page] { page->triggerAction(QWebEnginePage::Reload); });
    }

    int Recoveries() const { return m_recoveries; }

    bool AcceptPageNavigation(const QUrl& url) override
    {
        const std::u16string address = AddressOf(url);
        if (address == u"about:blank")
            return true;
        if (m_callback != nullptr && !m_callback->OnBeforeNavigate(address))
            return true;
        return !Route(address, m_gesture.Available());
    }

    bool AcceptSiteRedirect(const QUrl& url) override
    {
        // Not routed, but the callback sees every address the page goes to
        // (the settings page reads its values from them).
        if (m_callback != nullptr)
            m_callback->OnBeforeNavigate(AddressOf(url));
        return true;
    }

    /// Routes an address; it may go to the desktop only when handOver says
    /// so, and a hand-over uses the user's gesture up.
    bool Route(const std::u16string& address, bool handOver)
    {
        m_handler.Allow(handOver);
        const bool cancel = m_router.Route(address);
        if (m_handler.TakeOpened())
            m_gesture.Consume();
        return cancel;
    }

    void OnNewWindowRequest(QWebEngineNewWindowRequest& request) override
    {
        // A window only in answer to the user's act, one per act: the
        // engine tells whether the page had the user's activation, and the
        // host's own record of the user's input says whether it is unused.
        if (!request.isUserInitiated() || !m_gesture.Available())
            return;
        GNewWindowPage* page = MakeNewWindowPage();
        if (page == nullptr)
            return;
        m_gesture.Consume();
        request.openIn(page);
    }

    bool AcceptNewWindow(QWebEnginePage& page, const QUrl& url, bool granted) override
    {
        Forget();
        if (Route(AddressOf(url), granted))
            return false;
        // The router lets it load (a script or the catalogue's search page):
        // the page opens in a window of its own, gone when it is closed. The
        // window takes the page once this navigation request has returned.
        auto* window = new QWebEngineView();
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(800, 600);
        m_opened.push_back(window);
        QPointer<QWebEnginePage> guard(&page);
        QTimer::singleShot(0, window,
                           [window, guard]
                           {
                               if (guard == nullptr)
                               {
                                   window->close();
                                   return;
                               }
                               guard->setParent(window);
                               window->setPage(guard.data());
                               window->show();
                           });
        return true;
    }

    GNewWindowPage* MakeNewWindowPage()
    {
        if (m_view == nullptr)
            return nullptr;
        auto* page = new GNewWindowPage(*this, m_view.data(), true);
        m_waiting.push_back(page);
        QPointer<GNewWindowPage> guard(page);
        QTimer::singleShot(m_newWindowTimeoutMs, page,
                           [this, guard]
                           {
                               if (guard != nullptr && guard->Waiting())
                               {
                                   guard->deleteLater();
                                   m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), guard),
                                                   m_waiting.end());
                               }
                           });
        return page;
    }

    void SetNewWindowTimeout(int milliseconds) { m_newWindowTimeoutMs = std::max(0, milliseconds); }

    int NewWindowsWaiting()
    {
        Forget();
        return static_cast<int>(std::count_if(m_waiting.begin(), m_waiting.end(),
                                              [](const QPointer<GNewWindowPage>& p)
                                              { return p && p->Waiting(); }));
    }

    int OpenWindows()
    {
        Forget();
        return static_cast<int>(m_opened.size());
    }

private:
    /// Drops the records of pages and windows that are gone.
    void Forget()
    {
        m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                       [](const QPointer<GNewWindowPage>& p) { return p == nullptr; }),
                        m_waiting.end());
        m_opened.erase(std::remove_if(m_opened.begin(), m_opened.end(),
                                      [](const QPointer<QWidget>& w) { return w == nullptr; }),
                       m_opened.end());
    }

    GCallback* m_callback;
    GGatedHandler m_handler;
    games::GLinkRouter m_router;
    GUserGesture m_gesture;
    QPointer<QWebEngineView> m_view;
    bool m_scriptsDisabled = false;
    QPointer<QWebEnginePage> m_page;
    std::vector<QPointer<GNewWindowPage>> m_waiting;
    std::vector<QPointer<QWidget>> m_opened;
    int m_newWindowTimeoutMs = kDefaultNewWindowTimeoutMs;
    QElapsedTimer m_lastRecovery;
    int m_recoveries = 0;
};

GBrowserWindow::GBrowserWindow(GCommandCallback* commands, GCallback* callback)
    : GBrowserWindow(commands, callback, &SystemDefaultHandler())
{
}

GBrowserWindow::GBrowserWindow(GCommandCallback* commands, GCallback* callback, GDefaultHandler* handler)
    : m_impl(std::make_unique<TImpl>(commands, callback, handler))
{
}

GBrowserWindow::~GBrowserWindow() = default;

QWidget* GBrowserWindow::Create(QWidget* parent, bool visible)
{
    return m_impl->Create(parent, visible);
}

bool GBrowserWindow::Navigate(const std::u16string& address)
{
    return m_impl->Navigate(address);
}

QWidget* GBrowserWindow::Window() const
{
    return m_impl->Window();
}

void GBrowserWindow::DisableScripts()
{
    m_impl->DisableScripts();
}

void GBrowserWindow::SetNewWindowTimeout(int milliseconds)
{
    m_impl->SetNewWindowTimeout(milliseconds);
}

int GBrowserWindow::NewWindowsWaiting() const
{
    return m_impl->NewWindowsWaiting();
}

int GBrowserWindow::OpenWindows() const
{
    return m_impl->OpenWindows();
}

int GBrowserWindow::CrashReloads() const
{
    return m_impl->Recoveries();
}

GBrowserWindowFactory::GBrowserWindowFactory() : m_handler(&SystemDefaultHandler()) {}

GBrowserWindowFactory::GBrowserWindowFactory(GDefaultHandler* handler) : m_handler(handler) {}

std::unique_ptr<GPageHost> GBrowserWindowFactory::MakePageHost(GCommandCallback* commands,
                                                               GPageHostCallback* callback)
{
    return std::make_unique<GBrowserWindow>(commands, callback, m_handler);
}

std::unique_ptr<GGameHost> GBrowserWindowFactory::MakeGameHost(GCommandCallback* commands)
{
    return std::make_unique<GFlashWindow>(commands);
}

bool GBrowserWindowFactory::OfferPlayerInstall(QWidget* owner)
{
    return RunFlashInstall(owner) == maint::EFlashInstallResult::kStarted;
}

GPageHostFactory& BrowserWindowFactory()
{
    static GBrowserWindowFactory factory;
    return factory;
}

} // namespace qm
