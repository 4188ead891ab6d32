// The baseline of the start-up, memory and play benchmark rows: a bare web
// view with the same process flags as the client (one renderer per site,
// WebAssembly compiled lazily, no GPU process and Qt Quick's software renderer
// without a render device, shared OpenGL contexts, no sandbox as root), in a
// window of the client's size.
//
//   bare_view URL [SCRIPT]
//
// Loads URL; once it has loaded, runs SCRIPT (JavaScript) in the page when
// given. Local files may read local files (the player page next to its
// movie). The debugging port comes from QTWEBENGINE_REMOTE_DEBUGGING, as for
// the client. Built by the benchmark scripts from the Qt packages alone.
#include <QApplication>
#include <QByteArray>
#include <QFileInfo>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
    flags += " --process-per-site --js-flags=--wasm-lazy-compilation";
    if (!QFileInfo::exists(QStringLiteral("/dev/dri")))
    {
        flags += " --disable-gpu";
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    QWebEngineView view;
    view.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    view.settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    view.page()->setBackgroundColor(Qt::black);
    const QString script = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    bool ran = false;
    QObject::connect(view.page(), &QWebEnginePage::loadFinished, &view,
                     [&](bool ok)
                     {
                         if (ok && !ran && !script.isEmpty())
                         {
                             ran = true;
                             view.page()->runJavaScript(script);
                         }
                     });
    view.resize(970, 630);
    view.setWindowTitle(QStringLiteral("bare view"));
    view.show();
    view.load(QUrl::fromUserInput(QString::fromLocal8Bit(argv[1])));
    return app.exec();
}
