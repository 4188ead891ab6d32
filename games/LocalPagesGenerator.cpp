#include "games/LocalPagesGenerator.h"

#include "games/GenerateHtml.h"
#include "platform/Thread.h"

#include <mutex>
#include <vector>

namespace qm::games
{

class GLocalPagesGenerator::TImpl
{
public:
    explicit TImpl(TGenerate work) : generate(std::move(work)), thread(&TImpl::Run, this)
    {
        if (!generate)
            generate = [] { return GGenerateHtml().Generate(); };
    }

    static void Run(void* argument)
    {
        auto& self = *static_cast<TImpl*>(argument);
        for (;;)
        {
            const bool written = self.generate();
            std::vector<TReady> answered;
            bool again = false;
            {
                // Whether another run follows is decided together with
                // taking the answered requests: a request never joins a run
                // that has already ended.
                std::lock_guard<std::mutex> guard(self.lock);
                answered.swap(self.current);
                again = !self.next.empty();
                if (again)
                    self.current.swap(self.next);
                else
                    self.running = false;
            }
            for (auto& ready : answered)
            {
                if (ready)
                    ready(written);
            }
            if (!again)
                return;
        }
    }

    TGenerate generate;
    mutable std::mutex lock;
    bool running = false;
    /// Answered by the run in progress, and by the run that follows it.
    std::vector<TReady> current;
    std::vector<TReady> next;
    GThread thread;
};

GLocalPagesGenerator::GLocalPagesGenerator(TGenerate generate)
    : m_impl(std::make_unique<TImpl>(std::move(generate)))
{
}

GLocalPagesGenerator::~GLocalPagesGenerator()
{
    m_impl->thread.Wait();
}

bool GLocalPagesGenerator::Request(bool stale, TReady ready)
{
    {
        std::lock_guard<std::mutex> guard(m_impl->lock);
        if (m_impl->running)
        {
            // Joining a run is safe as long as nothing changed since it
            // began; a change waits for the run after it.
            (stale || !m_impl->next.empty() ? m_impl->next : m_impl->current).push_back(std::move(ready));
            return true;
        }
        // The previous thread has ended its runs; let it finish returning.
        m_impl->thread.Wait();
        m_impl->running = true;
        m_impl->current.push_back(std::move(ready));
        if (m_impl->thread.Start())
            return true;
        m_impl->running = false;
        ready = std::move(m_impl->current.back());
        m_impl->current.clear();
    }
    if (ready)
        ready(m_impl->generate());
    return false;
}

bool GLocalPagesGenerator::IsRunning() const
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    return m_impl->running;
}

} // namespace qm::games
