#include "ui/views/LocalView.h"

#include "net/Address.h"
#include "storage/LocalPagesFlag.h"
#include "ui/CommandCallback.h"
#include "ui/views/PageHost.h"

#include <QObject>
#include <optional>

namespace qm
{

class GLocalView::TImpl
{
public:
    explicit TImpl(games::GLocalPagesGenerator::TGenerate generate) : generator(std::move(generate)) {}

    /// Receives the generator's answers on the window thread; queued calls
    /// to it are dropped once the view is gone. Declared first, so it goes
    /// after the generator, which waits for its thread.
    QObject context;
    /// Requests sent to the generator and not answered yet.
    int outstanding = 0;
    /// The page to show when the last of them is answered.
    std::optional<std::vector<std::u16string>> pending;
    games::GLocalPagesGenerator generator;
};

GLocalView::GLocalView(GCommandCallback* commands, GPageHostFactory& hosts,
                       games::GLocalPagesGenerator::TGenerate generate)
    : GPageView(commands, hosts), m_impl(std::make_unique<TImpl>(std::move(generate)))
{
}

GLocalView::~GLocalView() = default;

int GLocalView::GetId() const
{
    return view::kLocal;
}
int GLocalView::GetPane() const
{
    return pane::kMain;
}
bool GLocalView::AlwaysReload() const
{
    return true;
}

void GLocalView::Load(const std::vector<std::u16string>& arguments, int32_t)
{
    const bool stale = storage::TakeLocalPagesStale();
    if (!stale && m_impl->outstanding == 0)
    {
        if (!arguments.empty())
            PageHost().Navigate(net::LocalPageAddress(net::page::kLocal, arguments));
        return;
    }
    // The pages are (being) written again: the page asked for last is shown
    // when they are ready. An empty request changes nothing unless it is the
    // one that found the library changed.
    if (stale || !arguments.empty())
        m_impl->pending = arguments;
    if (!stale)
        return; // the run in progress answers this request too
    ++m_impl->outstanding;
    QObject* context = &m_impl->context; // outlives the generator's thread
    m_impl->generator.Request(true,
                              [this, context](bool)
                              {
                                  // A failed run still shows what was written: the pages keep
                                  // their head and the games listed so far.
                                  QMetaObject::invokeMethod(
                                      context,
                                      [this]
                                      {
                                          if (--m_impl->outstanding > 0 || !m_impl->pending)
                                              return;
                                          const std::vector<std::u16string> page =
                                              std::move(*m_impl->pending);
                                          m_impl->pending.reset();
                                          PageHost().Navigate(net::LocalPageAddress(net::page::kLocal, page));
                                      },
                                      Qt::QueuedConnection);
                              });
}

bool GLocalView::IsGenerating() const
{
    return m_impl->outstanding > 0;
}

} // namespace qm
