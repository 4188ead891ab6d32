#pragma once

#include "ui/views/GameHost.h"

#include <memory>
#include <string>

class QWidget;

namespace qm
{

class GCommandCallback;

/// Asked by a page host before it routes a navigation that the page started.
/// True: route it as usual; false: let it load, neither routed nor cancelled.
class GPageHostCallback
{
public:
    virtual bool OnBeforeNavigate(const std::u16string& address) = 0;

protected:
    ~GPageHostCallback() = default;
};

/// The window in which a view shows web pages. The views hold page hosts
/// through this interface, so the views build without the web engine; the
/// web engine's page host (GBrowserWindow) implements it.
class GPageHost
{
public:
    virtual ~GPageHost() = default;

    /// Creates the host's window as a child of `parent`, shown or hidden;
    /// null on failure or when already created.
    virtual QWidget* Create(QWidget* parent, bool visible) = 0;

    /// Loads the address as the host's own navigation (never routed). False
    /// when there is no window yet or the address is not a valid one.
    virtual bool Navigate(const std::u16string& address) = 0;

    /// The host's window; null before Create.
    virtual QWidget* Window() const = 0;

    /// Turns scripts off in the pages this host shows, for content that
    /// comes from elsewhere but is shown as a local page (a game's
    /// description): a local page's script could read the user's files.
    virtual void DisableScripts() {}
};

/// Makes the page hosts of the views: one per view (two for the titled
/// pairs), each with the frame's command interface for its router and the
/// view's callback (null for all but the settings view).
class GPageHostFactory
{
public:
    virtual std::unique_ptr<GPageHost> MakePageHost(GCommandCallback* commands,
                                                    GPageHostCallback* callback) = 0;

    /// The play view's game host; null where the factory has no player (the
    /// play view then plays nothing).
    virtual std::unique_ptr<GGameHost> MakeGameHost(GCommandCallback* commands)
    {
        (void)commands;
        return nullptr;
    }

    /// Called by the play view when MakeGameHost gives no usable host:
    /// offers the user to install the player, modal over `owner` (may be
    /// null). True when an installer was started, so a later host may play.
    /// The default offers nothing.
    virtual bool OfferPlayerInstall(QWidget* owner)
    {
        (void)owner;
        return false;
    }

protected:
    ~GPageHostFactory() = default;
};

} // namespace qm
