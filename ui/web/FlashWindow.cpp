#include "ui/web/FlashWindow.h"

#include "ui/web/MovieCheck.h"
#include "ui/web/PlayerOrigin.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

namespace qm
{
namespace
{

constexpr qint64 kCrashRestartIntervalMs = 10000;

const QString kShowAll = QStringLiteral("showAll");
const QString kExactFit = QStringLiteral("exactFit");

/// The player page: it may load its own address and nothing else, and opens
/// no windows.
class GPlayerPage final : public QWebEnginePage
{
public:
    GPlayerPage(QWebEngineProfile* profile, QUrl own, QObject* parent)
        : QWebEnginePage(profile, parent), m_own(std::move(own))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return url.scheme() == m_own.scheme() && url.host() == m_own.host() && url.path() == m_own.path();
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    QUrl m_own;
};

QString JsString(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

class GFlashWindow::TImpl
{
public:
    QString host = player::AddHost();
    QPointer<QWebEngineView> view;
    GPlayerPage* page = nullptr; // owned by the view
    bool pageReady = false;      // the player page finished loading
    bool pageLoading = false;
    bool movieLoaded = false; // a movie was handed over
    bool fit = false;
    int generation = 0;
    int crashRestarts = 0;
    QElapsedTimer lastCrashRestart;

    ~TImpl()
    {
        delete view.data();
        player::RemoveHost(host);
    }

    QString Scale() const { return fit ? kExactFit : kShowAll; }

    void LoadPage()
    {
        pageReady = false;
        pageLoading = true;
        page->load(player::PageUrl(host));
    }

    /// Starts the current movie in the page, or once the page is there.
    void StartMovie()
    {
        ++generation;
        movieLoaded = true;
        if (pageReady)
            RunLoad();
        else if (!pageLoading)
            LoadPage();
    }

    void RunLoad()
    {
        // A query per movie so that no cached answer stands in for the file.
        QUrl movie = player::MovieUrl(host);
        movie.setQuery(QStringLiteral("n=%1").arg(generation));
        page->runJavaScript(QStringLiteral("window.qmLoad && qmLoad(%1, %2, %3)")
                                .arg(JsString(movie.toString(QUrl::FullyEncoded)), JsString(Scale()))
                                .arg(generation));
    }

    /// A dead renderer leaves the window blank: the player comes back with
    /// the movie started again, at most once in ten seconds, so a movie that
    /// always kills the renderer is not restarted over and over.
    void OnRendererGone()
    {
        pageReady = false;
        pageLoading = false;
        if (!movieLoaded)
            return;
        if (lastCrashRestart.isValid() && lastCrashRestart.elapsed() < kCrashRestartIntervalMs)
            return;
        lastCrashRestart.start();
        ++crashRestarts;
        StartMovie();
    }

    void OnLoadFinished(bool ok)
    {
        pageLoading = false;
        pageReady = ok;
        if (ok && movieLoaded)
            RunLoad();
    }
};

GFlashWindow::GFlashWindow(GCommandCallback* /*owner*/) : m_impl(std::make_unique<TImpl>()) {}

GFlashWindow::~GFlashWindow() = default;

QWidget* GFlashWindow::Create(QWidget* parent)
{
    if (parent == nullptr || m_impl->view != nullptr || player::PlayerFolder().isEmpty())
        return nullptr;
    auto* view = new QWebEngineView(parent);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->setFocusPolicy(Qt::StrongFocus);
    m_impl->page = new GPlayerPage(&player::Profile(), player::PageUrl(m_impl->host), view);
    m_impl->page->setBackgroundColor(Qt::black);
    view->setPage(m_impl->page);
    TImpl* impl = m_impl.get();
    QObject::connect(m_impl->page, &QWebEnginePage::loadFinished, view,
                     [impl](bool ok) { impl->OnLoadFinished(ok); });
    QObject::connect(m_impl->page, &QWebEnginePage::renderProcessTerminated, view,
                     [impl, view](QWebEnginePage::RenderProcessTerminationStatus, int)
                     { QTimer::singleShot(0, view, [impl] { impl->OnRendererGone(); }); });
    // The player page loads with the first movie: a host that never plays
    // costs no renderer.
    m_impl->view = view;
    view->show();
    return view;
}

bool GFlashWindow::PlayMovie(const std::u16string& movie, bool reloadFirst)
{
    if (m_impl->view == nullptr)
        return false;
    const QString path = QString::fromStdU16String(movie);
    if (!IsMovieFile(path))
        return false;
    player::SetMovie(m_impl->host, path);
    if (reloadFirst)
        m_impl->LoadPage();
    m_impl->StartMovie();
    return true;
}

void GFlashWindow::PausePlayback(bool pause)
{
    if (m_impl->view == nullptr || !m_impl->pageReady)
        return;
    m_impl->page->runJavaScript(pause ? QStringLiteral("window.qmPause && qmPause(true)")
                                      : QStringLiteral("window.qmPause && qmPause(false)"));
}

void GFlashWindow::SetFitToWindow(bool fit)
{
    if (m_impl->view == nullptr || m_impl->fit == fit)
        return;
    m_impl->fit = fit;
    // The player takes its scaling only with a movie: start it again.
    if (m_impl->movieLoaded)
        m_impl->StartMovie();
}

void GFlashWindow::Focus()
{
    if (m_impl->view == nullptr)
        return;
    m_impl->view->setFocus(Qt::OtherFocusReason);
    if (m_impl->pageReady)
        m_impl->page->runJavaScript(QStringLiteral("window.qmFocus && qmFocus()"));
}

QWidget* GFlashWindow::Window() const
{
    return m_impl->view.data();
}

bool GFlashWindow::FitsToWindow() const
{
    return m_impl->fit;
}

int GFlashWindow::Generation() const
{
    return m_impl->generation;
}

int GFlashWindow::CrashRestarts() const
{
    return m_impl->crashRestarts;
}

} // namespace qm
