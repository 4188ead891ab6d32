#pragma once

#include "ui/views/PageHost.h"

#include <memory>
#include <string>

namespace qm
{

class GCommandCallback;
class GDefaultHandler;

/// The window in which a view shows web pages, on the web engine. It loads
/// the addresses its view asks for as its own navigations (remote pages as a
/// POST carrying the host's marker, local pages as a plain load) and lets
/// them through untouched. Every navigation the page starts itself, in any
/// frame, goes through a filter chain: "about:blank" loads; an optional
/// callback may let it load unrouted; everything else goes to the host's
/// own navigation router, and the navigation is cancelled when the router
/// says so. A page's request for a new window is routed once and either
/// dropped or opened in a window of its own.
///
/// What a page can never do: load an address of an unknown scheme (nor have
/// the web engine hand it to the desktop), show a file outside the client's
/// html and library folders, follow a redirect to another site or scheme
/// without routing, or open a window or hand an address to the desktop
/// without the user's click on the host's window (one per click).
class GBrowserWindow : public GPageHost
{
public:
    /// Asked before routing: false lets the navigation load unrouted.
    using GCallback = GPageHostCallback;

    /// The marker of the host's own navigations, sent with its terminating
    /// zero byte (26 bytes) as the body of the POST of a remote page.
    static constexpr char kMarker[] = "LD_ZUZUUL_DQVCNCZSWEYXGT1";

    /// commands: the frame's command interface for the router (not owned,
    /// may be null); callback: not owned, may be null. Addresses for the
    /// user's browser go to the desktop's default handler.
    GBrowserWindow(GCommandCallback* commands, GCallback* callback);
    /// The same with another default handler (not owned; null drops them).
    GBrowserWindow(GCommandCallback* commands, GCallback* callback, GDefaultHandler* handler);
    /// Deletes the window, its page and any window the page opened.
    ~GBrowserWindow() override;
    GBrowserWindow(const GBrowserWindow&) = delete;
    GBrowserWindow& operator=(const GBrowserWindow&) = delete;

    QWidget* Create(QWidget* parent, bool visible) override;
    bool Navigate(const std::u16string& address) override;
    QWidget* Window() const override;
    void DisableScripts() override;

    /// How long a new window the page asked for may wait for its address
    /// before it is dropped (a script's window.open('') never navigates).
    void SetNewWindowTimeout(int milliseconds);
    /// New windows waiting for their first address.
    int NewWindowsWaiting() const;
    /// Windows opened for the page that are still open.
    int OpenWindows() const;
    /// How often the page was reloaded after its renderer died (at most
    /// once in ten seconds, so a page that always crashes is not reloaded
    /// in a loop).
    int CrashReloads() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

/// Makes web engine page hosts for the views.
class GBrowserWindowFactory final : public GPageHostFactory
{
public:
    /// Addresses for the user's browser go to the desktop's default handler.
    GBrowserWindowFactory();
    /// ... or to this one (not owned; null drops them).
    explicit GBrowserWindowFactory(GDefaultHandler* handler);
    std::unique_ptr<GPageHost> MakePageHost(GCommandCallback* commands, GPageHostCallback* callback) override;
    /// The web engine's game host (GFlashWindow).
    std::unique_ptr<GGameHost> MakeGameHost(GCommandCallback* commands) override;
    /// The player installation dialog (GFlashInstallDialog).
    bool OfferPlayerInstall(QWidget* owner) override;

private:
    GDefaultHandler* m_handler;
};

/// The program's factory (desktop default handler); lives until the process
/// ends.
GPageHostFactory& BrowserWindowFactory();

/// Sets what the web engine reads when it starts: call it before the
/// QApplication exists. Adds "--process-per-site" to
/// QTWEBENGINE_CHROMIUM_FLAGS (one renderer per site instead of one per
/// view), "--disable-gpu" and Qt Quick's software renderer (unless
/// QT_QUICK_BACKEND says otherwise) on the offscreen platform or without a
/// GPU device,
/// disables Chromium's sandbox when running as root (it refuses to start
/// otherwise), and shares OpenGL contexts as the web engine requires.
void PrepareWebEngine();

} // namespace qm
