/*
 * Records the first constructed module as the process-wide current one, and maps each thread's id
 * to the message loop that thread registered. Registration, removal and lookup all key on the
 * calling thread, so a thread only reaches its own entry.
 */
#include "app/AppModule.h"

#include <map>
#include <mutex>
#include <thread>

namespace qm
{

namespace
{
std::mutex g_currentLock;
GAppModule* g_current = nullptr;
} // namespace

struct GAppModule::TImpl
{
    std::thread::id mainThread = std::this_thread::get_id();
    mutable std::mutex lock;
    std::map<std::thread::id, GMessageLoop*> loops;
};

GAppModule::GAppModule() : m_impl(std::make_unique<TImpl>())
{
    std::lock_guard<std::mutex> guard(g_currentLock);
    // A later module built while one is current stays unregistered; Current keeps returning the
    // first until it is destroyed.
    if (g_current == nullptr)
    {
        g_current = this;
    }
}

GAppModule::~GAppModule()
{
    std::lock_guard<std::mutex> guard(g_currentLock);
    if (g_current == this)
    {
        g_current = nullptr;
    }
}

GAppModule* GAppModule::Current()
{
    std::lock_guard<std::mutex> guard(g_currentLock);
    return g_current;
}

bool GAppModule::AddMessageLoop(GMessageLoop* loop)
{
    if (loop == nullptr)
    {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_impl->lock);
    // emplace leaves an existing entry in place, so a second registration from the same thread
    // yields false and keeps the first loop.
    return m_impl->loops.emplace(std::this_thread::get_id(), loop).second;
}

bool GAppModule::RemoveMessageLoop()
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    return m_impl->loops.erase(std::this_thread::get_id()) > 0;
}

GMessageLoop* GAppModule::GetMessageLoop() const
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    const auto found = m_impl->loops.find(std::this_thread::get_id());
    return found == m_impl->loops.end() ? nullptr : found->second;
}

bool GAppModule::IsMainThread() const
{
    return std::this_thread::get_id() == m_impl->mainThread;
}

} // namespace qm
