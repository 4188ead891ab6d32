/*
 * Serves each game page from a private scheme where every host is a random name in one
 * process-wide table that maps it to its movie. AddHost creates a host, SetMovie gives it a movie
 * and RemoveHost withdraws it. The scheme handler answers only GET requests for a known host that
 * come from that host's own page, and serves the page, the movie and the player's script files.
 * The profile's request filter blocks every request outside the scheme, "data:" and "blob:". Qt
 * requires RegisterScheme before the application object exists, while Profile needs that object as
 * its parent.
 */
#include "ui/web/PlayerOrigin.h"

#include "platform/SharedFiles.h"
#include "platform/Text.h"
#include "storage/StorageLayout.h"
#include "ui/web/PlayerPage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace qm::player
{
namespace
{

// The only paths a host serves; any other path fails as not found.
const QString kPagePath = QStringLiteral("/player.html");
const QString kMoviePath = QStringLiteral("/movie.swf");
const QString kFilesPrefix = QStringLiteral("/ruffle/");

/// Host name -> the movie it serves (empty: none yet).
QHash<QString, QByteArray>& Hosts()
{
    // One table for every host in the process; entries exist only between AddHost and RemoveHost.
    static QHash<QString, QByteArray> hosts;
    return hosts;
}

QString SchemeName()
{
    return QString::fromLatin1(kScheme);
}

/// A plain file name of the player folder: no folder part, no hidden file,
/// only the kinds the player loads.
bool IsPlayerFileName(const QString& name)
{
    // The first character must be a letter or digit and no slash is allowed, so "ruffle.js"
    // matches while "../x.js", ".x.js" and "a/b.js" do not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*\\.(js|wasm)$"));
    return pattern.match(name).hasMatch();
}

QByteArray MimeTypeOf(const QString& name)
{
    if (name.endsWith(QStringLiteral(".wasm")))
        return QByteArrayLiteral("application/wasm");
    return QByteArrayLiteral("text/javascript");
}

void ReplyWithFile(QWebEngineUrlRequestJob* job, const QString& path, const QByteArray& mime)
{
    // The job is the file's parent, so the reply keeps it open as long as the job needs it.
    auto* file = new QFile(path, job);
    // The isFile check rejects folders, which could otherwise open successfully.
    if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly))
    {
        delete file;
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    job->reply(mime, file);
}

/// Answers the requests of the private origin.
class GPlayerSchemeHandler final : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        const QString host = url.host();
        // A host that was removed or never added has no entry and is denied.
        const auto entry = Hosts().constFind(host);
        if (entry == Hosts().constEnd() || job->requestMethod() != "GET" || !FromOwnPage(job, host))
        {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QString path = url.path();
        if (path == kPagePath)
        {
            auto* buffer = new QBuffer(job);
            buffer->setData(PageHtml());
            buffer->open(QIODevice::ReadOnly);
            job->reply(QByteArrayLiteral("text/html"), buffer);
            return;
        }
        // An empty entry means SetMovie has not run yet, so the movie path falls through to not
        // found.
        if (path == kMoviePath && !entry->isEmpty())
        {
            auto* buffer = new QBuffer(job);
            buffer->setData(*entry);
            buffer->open(QIODevice::ReadOnly);
            job->reply(QByteArrayLiteral("application/x-shockwave-flash"), buffer);
            return;
        }
        if (path.startsWith(kFilesPrefix))
        {
            // For example, "/ruffle/core.wasm" gives "core.wasm", which is served from the player
            // folder as application/wasm.
            const QString name = path.mid(kFilesPrefix.size());
            const QString folder = PlayerFolder();
            if (!folder.isEmpty() && IsPlayerFileName(name))
            {
                ReplyWithFile(job, folder + name, MimeTypeOf(name));
                return;
            }
        }
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }

private:
    /// Loads of the page itself come from the host (no initiator); every
    /// other request must come from the same host's page.
    static bool FromOwnPage(QWebEngineUrlRequestJob* job, const QString& host)
    {
        const QUrl initiator = job->initiator();
        // A missing or invalid initiator marks a load the host started itself.
        if (initiator.isEmpty() || !initiator.isValid())
            return true;
        return initiator.scheme() == SchemeName() && initiator.host() == host;
    }
};

/// Blocks every request of the game pages that leaves the private origin.
class GPlayerRequestFilter final : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme();
        // The scheme is compared exactly as reported; data and blob addresses are what the page
        // builds itself.
        if (scheme != SchemeName() && scheme != QStringLiteral("data") && scheme != QStringLiteral("blob"))
            info.block(true);
    }
};

} // namespace

void RegisterScheme()
{
    // Repeated calls do nothing, since Qt accepts each scheme only once and only before startup.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QWebEngineProfile& Profile()
{
    // Built on first use and parented to the application, so every later call returns the same
    // profile.
    static QWebEngineProfile* profile = nullptr;
    if (profile == nullptr)
    {
        // No storage name: nothing of the game pages is kept on disk.
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QWebEngineSettings* settings = profile->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        // Without a click needed, the movie's sound starts with the movie.
        settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        // The handler and the filter are children of the profile and go with it.
        profile->installUrlSchemeHandler(kScheme, new GPlayerSchemeHandler(profile));
        profile->setUrlRequestInterceptor(new GPlayerRequestFilter(profile));
    }
    return *profile;
}

QString PlayerFolder()
{
    // The copy under the root folder wins over the shared one; each counts only if it holds
    // ruffle.js, and an empty result tells Create to refuse.
    const QString installed = QString::fromStdU16String(storage::RootFolder()) + QStringLiteral("player/");
    if (QFileInfo::exists(installed + QStringLiteral("ruffle.js")))
        return installed;
    const QString shipped = QString::fromStdU16String(SharedFolder(u"quillmoor/player"));
    if (!shipped.isEmpty() && QFileInfo::exists(shipped + QStringLiteral("ruffle.js")))
        return shipped;
    return {};
}

QString AddHost()
{
    QString host;
    // Draws again on a clash; for example, the value 0x1f gives "g1f", whose entry starts empty.
    do
    {
        const quint64 value = QRandomGenerator::system()->generate64();
        host = QStringLiteral("g") + QString::number(value, 16);
    } while (Hosts().contains(host));
    Hosts().insert(host, QByteArray());
    return host;
}

void RemoveHost(const QString& host)
{
    // From then on, every request for this host is denied.
    Hosts().remove(host);
}

void SetMovie(const QString& host, const QByteArray& movie)
{
    // An unknown host is ignored, so a removed host is never brought back.
    const auto entry = Hosts().find(host);
    if (entry != Hosts().end())
        *entry = movie;
}

QUrl PageUrl(const QString& host)
{
    // Host "g1f" gives "/player.html" on host g1f of the private scheme.
    QUrl url;
    url.setScheme(SchemeName());
    url.setHost(host);
    url.setPath(kPagePath);
    return url;
}

QUrl MovieUrl(const QString& host)
{
    QUrl url = PageUrl(host);
    url.setPath(kMoviePath);
    return url;
}

} // namespace qm::player
