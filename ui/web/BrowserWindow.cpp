#include "ui/web/BrowserWindow.h"

#include "net/LinkRouter.h"
#include "platform/DefaultHandler.h"
#include "ui/FlashInstallDialog.h"
#include "ui/web/FlashWindow.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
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
    /// The first address of a new window: true opens the window with it.
    virtual bool AcceptNewWindow(QWebEnginePage& page, const QUrl& url) = 0;
    virtual QWebEnginePage* MakeNewWindowPage() = 0;

protected:
    ~GBrowserWindowPages() = default;
};

namespace
{

/// The page of the host's window and of the windows it opens.
class GHostPage : public QWebEnginePage
{
public:
    GHostPage(GBrowserWindowPages& host, QObject* parent) : QWebEnginePage(parent), m_host(host) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        switch (type)
        {
        case NavigationTypeTyped:
            // Only the host itself loads addresses into its page: these are
            // its own navigations, which carry the marker.
            if (isMainFrame)
                return true;
            break;
        case NavigationTypeReload:
        case NavigationTypeBackForward:
        case NavigationTypeRedirect:
            // Returning to or continuing a navigation already let through.
            return true;
        default:
            break;
        }
        return m_host.AcceptPageNavigation(url);
    }

    QWebEnginePage* createWindow(WebWindowType) override { return m_host.MakeNewWindowPage(); }

private:
    GBrowserWindowPages& m_host;
};

/// A window the page asked for, held until its first navigation tells where
/// it goes; then routed once and dropped or opened.
class GNewWindowPage : public GHostPage
{
public:
    GNewWindowPage(GBrowserWindowPages& host, QObject* parent) : GHostPage(host, parent), m_host(host) {}

    bool Waiting() const { return m_waiting; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!m_waiting)
            return GHostPage::acceptNavigationRequest(url, type, isMainFrame);
        m_waiting = false;
        if (m_host.AcceptNewWindow(*this, url))
            return true;
        deleteLater();
        return false;
    }

private:
    GBrowserWindowPages& m_host;
    bool m_waiting = true;
};

} // namespace

class GBrowserWindow::TImpl : public GBrowserWindowPages
{
public:
    TImpl(GCommandCallback* commands, GCallback* callback, GDefaultHandler* handler)
        : m_callback(callback), m_router(commands, handler)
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
        return !m_router.Route(address);
    }

    bool AcceptNewWindow(QWebEnginePage& page, const QUrl& url) override
    {
        Forget();
        if (m_router.Route(AddressOf(url)))
            return false;
        // The router lets it load (a script, a mail or a search address):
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

    QWebEnginePage* MakeNewWindowPage() override
    {
        if (m_view == nullptr)
            return nullptr;
        auto* page = new GNewWindowPage(*this, m_view.data());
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
    net::GLinkRouter m_router;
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
