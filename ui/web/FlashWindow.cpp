#include "ui/web/FlashWindow.h"

#include "ui/web/MovieCheck.h"
#include "ui/web/MovieStop.h"
#include "ui/web/PlayerOrigin.h"
#include "ui/web/PlayerSaves.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

namespace qm
{
namespace
{

constexpr qint64 kCrashRestartIntervalMs = 10000;
/// How long a host that is replaced keeps its page for the player to write
/// what its movie left unsaved.
constexpr int kRetireMs = 3000;
/// How long the program's end waits for that.
constexpr int kQuitUnloadMs = 1000;

const QString kShowAll = QStringLiteral("showAll");
const QString kExactFit = QStringLiteral("exactFit");
const QString kSavePrefix = QStringLiteral("quillmoor-save:");

/// The player page: it may load its own address and nothing else, and opens
/// no windows. It stores the shared objects the page reports for the games
/// it was given, into their own stores only.
class GPlayerPage final : public QWebEnginePage
{
public:
    GPlayerPage(QWebEngineProfile* profile, QUrl own, QObject* parent)
        : QWebEnginePage(profile, parent), m_own(std::move(own))
    {
        const quint64 a = QRandomGenerator::system()->generate64();
        const quint64 b = QRandomGenerator::system()->generate64();
        m_secret = QString::number(a, 16) + QString::number(b, 16);
    }

    const QString& Secret() const { return m_secret; }
    void AllowSaves(const QString& key) { m_keys.insert(key); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return url.scheme() == m_own.scheme() && url.host() == m_own.host() && url.path() == m_own.path();
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override
    {
        if (!message.startsWith(kSavePrefix))
        {
            QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
            return;
        }
        // Only the page's own script knows the secret; anything else that
        // looks like a save is dropped.
        const QString mine = kSavePrefix + m_secret + QLatin1Char(':');
        if (!message.startsWith(mine))
            return;
        const QJsonObject save = QJsonDocument::fromJson(message.mid(mine.size()).toUtf8()).object();
        const QString key = save.value(QStringLiteral("k")).toString();
        const QString name = save.value(QStringLiteral("n")).toString();
        const QJsonValue data = save.value(QStringLiteral("v"));
        if (!m_keys.contains(key) || !(data.isString() || data.isNull()))
            return;
        player::WriteSave(key, name,
                          data.isString() ? std::optional<QString>(data.toString()) : std::nullopt);
    }

private:
    QUrl m_own;
    QString m_secret;
    QSet<QString> m_keys;
};

QString JsString(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QChar(0x2028), QStringLiteral("\\u2028"))
        .replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

/// The player writes what a movie left unsaved when its element goes:
/// runs that in the page and waits, within `ms`, until it is done.
void UnloadNow(QWebEnginePage* page, int ms)
{
    QEventLoop loop;
    bool done = false;
    page->runJavaScript(QStringLiteral("window.qmUnload && qmUnload()"),
                        [&done, &loop](const QVariant&)
                        {
                            done = true;
                            loop.quit();
                        });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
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
    bool warmWanted = false;  // load the player ahead of the first movie
    bool fit = false;
    int generation = 0;
    int crashRestarts = 0;
    QString saveKey;
    QElapsedTimer lastCrashRestart;
    QMetaObject::Connection quitting;

    ~TImpl()
    {
        QObject::disconnect(quitting);
        player::RemoveHost(host);
        Retire();
    }

    /// The window goes; a page with a movie first lets the player write
    /// what the movie left unsaved, out of sight and without holding up the
    /// caller.
    void Retire()
    {
        QWebEngineView* gone = view.data();
        if (gone == nullptr)
            return;
        if (!pageReady || !movieLoaded)
        {
            delete gone;
            return;
        }
        gone->hide();
        if (QWidget* top = gone->window(); top != nullptr && top != gone)
            gone->setParent(top);
        gone->hide();
        QPointer<QWebEngineView> later(gone);
        page->runJavaScript(QStringLiteral("window.qmUnload && qmUnload()"),
                            [later](const QVariant&)
                            {
                                // The saves it reported arrive ahead of this
                                // answer; a moment more costs nothing.
                                if (later != nullptr)
                                    QTimer::singleShot(200, later.data(), &QObject::deleteLater);
                            });
        QTimer::singleShot(kRetireMs, gone, &QObject::deleteLater);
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
        QJsonObject saves;
        saves.insert(QStringLiteral("key"), saveKey);
        saves.insert(QStringLiteral("secret"), page->Secret());
        saves.insert(QStringLiteral("data"), player::ReadSaves(saveKey));
        page->AllowSaves(saveKey);
        page->runJavaScript(QStringLiteral("window.qmLoad && qmLoad(%1, %2, %3, %4)")
                                .arg(JsString(movie.toString(QUrl::FullyEncoded)), JsString(Scale()))
                                .arg(generation)
                                .arg(QString::fromUtf8(QJsonDocument(saves).toJson(QJsonDocument::Compact))));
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
        if (!ok)
            return;
        if (movieLoaded)
            RunLoad();
        else if (warmWanted)
            page->runJavaScript(QStringLiteral("window.qmWarm && qmWarm()"));
    }

    /// At the program's end the player writes what the movie left unsaved.
    void OnQuit()
    {
        if (view != nullptr && pageReady && movieLoaded)
            UnloadNow(page, kQuitUnloadMs);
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
    if (QCoreApplication* app = QCoreApplication::instance())
        m_impl->quitting =
            QObject::connect(app, &QCoreApplication::aboutToQuit, view, [impl] { impl->OnQuit(); });
    // The player page loads with the first movie (or when the host is
    // prepared): a host that never plays costs no renderer.
    m_impl->view = view;
    view->show();
    return view;
}

bool GFlashWindow::PlayMovie(const std::u16string& movie, bool reloadFirst)
{
    if (m_impl->view == nullptr)
        return false;
    const QString path = QString::fromStdU16String(movie);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (!IsMovieData(data))
        return false;
    player::SetMovie(m_impl->host, StopAtLastFrame(data));
    m_impl->saveKey = player::SaveKeyOf(path);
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
    // The running movie keeps running: only the page's scaling changes (a
    // movie started later takes the scaling with it).
    if (m_impl->pageReady)
        m_impl->page->runJavaScript(
            QStringLiteral("window.qmScale && qmScale(%1)").arg(JsString(m_impl->Scale())));
}

void GFlashWindow::PreparePage()
{
    if (m_impl->view == nullptr || m_impl->movieLoaded || m_impl->pageReady || m_impl->pageLoading)
        return;
    m_impl->LoadPage();
}

void GFlashWindow::Prepare()
{
    if (m_impl->view == nullptr || m_impl->movieLoaded || m_impl->warmWanted)
        return;
    m_impl->warmWanted = true;
    if (m_impl->pageReady)
        m_impl->page->runJavaScript(QStringLiteral("window.qmWarm && qmWarm()"));
    else if (!m_impl->pageLoading)
        m_impl->LoadPage();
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
