#include "ui/web/BrowserWindow.h"
#include "ui/web/PlayerOrigin.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <unistd.h>

namespace qm
{
namespace
{

void AddFlag(QByteArray& flags, const QByteArray& flag)
{
    const QList<QByteArray> present = flags.split(' ');
    if (present.contains(flag))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += flag;
}

} // namespace

void PrepareWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
    // One renderer per site: the local pages share one, the catalogue's
    // pages another, instead of one process for each of the views.
    AddFlag(flags, "--process-per-site");
    // The web player's code is 14 MB of WebAssembly: compiled function by
    // function as the movie first calls them instead of all at its start,
    // which saves the memory of code a movie never runs and the time to
    // compile it. Script engine flags the user gave stay as they are.
    if (!flags.contains("--js-flags="))
        AddFlag(flags, "--js-flags=--wasm-lazy-compilation");
    // Without a GPU (offscreen, or a virtual X server without a render
    // device) Chromium's GPU process only fails and reports it.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" || !QFileInfo::exists(QStringLiteral("/dev/dri")))
    {
        AddFlag(flags, "--disable-gpu");
        // The views would then put their frames on screen through OpenGL
        // emulated on the processor, keeping texture copies of every visible
        // view's frames; Qt Quick's software renderer draws the frames
        // straight into the window. A backend the user chose stays.
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    // Chromium refuses to start its sandbox as root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The game hosts' private origin must be known before the engine starts.
    player::RegisterScheme();
}

} // namespace qm
