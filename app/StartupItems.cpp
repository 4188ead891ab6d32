#include "app/StartupItems.h"

#include "app/AppModule.h"
#include "ui/web/BrowserWindow.h"

#include <QApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace qm::startup
{

namespace
{

bool NonEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

/// While the application object is made, a fatal platform error (a display
/// that cannot be opened) would abort the process. Start-up failures end the
/// program quietly with exit code 0 instead; nothing needs undoing yet at
/// that point, since only process attributes were set before.
void FatalIsQuietExit(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg)
    {
        std::fflush(stderr);
        std::_Exit(0);
    }
}

} // namespace

bool DisplayAvailable()
{
    return NonEmpty("QT_QPA_PLATFORM") || NonEmpty("DISPLAY") || NonEmpty("WAYLAND_DISPLAY");
}

ItemOle::ItemOle()
{
    if (QCoreApplication::instance() == nullptr)
    {
        // The web engine's process-wide set-up (shared GL contexts, its
        // Chromium flags) must precede the application object.
        PrepareWebEngine();
        m_succeeded = true;
    }
}

ItemOle::~ItemOle()
{
    if (m_succeeded && QCoreApplication::instance() == nullptr)
    {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
    }
}

ItemCtrl::ItemCtrl()
{
    m_succeeded = true;
}

struct ItemWtl::TImpl
{
    // QApplication keeps references to these for its whole life. The program
    // takes no command-line options, so Qt sees only the program name.
    int argc = 1;
    char name[10] = "quillmoor";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<GAppModule> module;
    std::unique_ptr<QApplication> application;
};

ItemWtl::ItemWtl() : m_impl(std::make_unique<TImpl>())
{
    if (QCoreApplication::instance() != nullptr || GAppModule::Current() != nullptr || !DisplayAvailable())
    {
        return;
    }
    m_impl->module = std::make_unique<GAppModule>();
    const QtMessageHandler previous = qInstallMessageHandler(FatalIsQuietExit);
    m_impl->application = std::make_unique<QApplication>(m_impl->argc, m_impl->argv);
    qInstallMessageHandler(previous);
    // The frame ends the loop itself when its window is destroyed.
    QApplication::setQuitOnLastWindowClosed(false);
    m_succeeded = true;
}

ItemWtl::~ItemWtl()
{
    m_impl->application.reset();
    m_impl->module.reset();
}

ItemWinsock::ItemWinsock()
{
    m_succeeded = m_network.Succeeded();
}

ItemWinsock::~ItemWinsock() = default;

ItemMessageLoop::ItemMessageLoop(GMessageLoop* loop)
{
    GAppModule* module = GAppModule::Current();
    m_succeeded = module != nullptr && module->AddMessageLoop(loop);
}

ItemMessageLoop::~ItemMessageLoop()
{
    if (m_succeeded)
    {
        if (GAppModule* module = GAppModule::Current())
        {
            module->RemoveMessageLoop();
        }
    }
}

} // namespace qm::startup
