#pragma once

#include <memory>

namespace qm
{

class GMessageLoop;

/// The application module: the main thread's id and the map from thread to
/// message loop. One exists while the window framework is initialised.
class GAppModule
{
public:
    GAppModule();
    ~GAppModule();
    GAppModule(const GAppModule&) = delete;
    GAppModule& operator=(const GAppModule&) = delete;

    /// The module that exists now, or null.
    static GAppModule* Current();

    /// Registers the loop for the calling thread; false when the loop is null
    /// or the thread has one already.
    bool AddMessageLoop(GMessageLoop* loop);
    /// Removes the calling thread's loop; false when it had none.
    bool RemoveMessageLoop();
    /// The calling thread's loop, or null.
    GMessageLoop* GetMessageLoop() const;
    /// Whether the calling thread is the one that created the module.
    bool IsMainThread() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
