#pragma once

#include "app/Initialize.h"
#include "net/NetworkInit.h"

#include <memory>

namespace qm
{

class GAppModule;
class GMessageLoop;

namespace startup
{

/// Process-wide set-up that must come before the application object: the
/// attributes the embedded web engine needs (shared OpenGL contexts).
/// Succeeds when no application object exists yet.
class ItemOle : public GInitialize::Item
{
public:
    ItemOle();
    ~ItemOle() override;
};

/// The system's control library needs no start-up here: always succeeds and
/// undoes nothing.
class ItemCtrl : public GInitialize::Item
{
public:
    ItemCtrl();
};

/// The window framework: the application module and the application object.
/// Fails when no display can be opened (without ending the process).
class ItemWtl : public GInitialize::Item
{
public:
    ItemWtl();
    ~ItemWtl() override;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

/// The network library's process-wide start-up (net::GNetworkInit).
class ItemWinsock : public GInitialize::Item
{
public:
    ItemWinsock();
    ~ItemWinsock() override;

private:
    net::GNetworkInit m_network;
};

/// Registers the message loop for the calling thread with the module.
class ItemMessageLoop : public GInitialize::Item
{
public:
    explicit ItemMessageLoop(GMessageLoop* loop);
    ~ItemMessageLoop() override;
};

/// Whether the platform can show windows at all: an explicit Qt platform, an
/// X display or a Wayland display is named in the environment.
bool DisplayAvailable();

} // namespace startup
} // namespace qm
