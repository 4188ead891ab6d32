#include "ui/views/ExplainView.h"

#include "net/Address.h"
#include "net/AddressEncoding.h"
#include "platform/FileSystem.h"
#include "storage/GameRecords.h"
#include "ui/CommandCallback.h"
#include "ui/frame/SplitBar.h"
#include "ui/views/PageHost.h"

#include <QEvent>
#include <QWidget>

namespace qm
{

class GExplainView::TImpl
{
public:
    /// Lays the panel out again whenever the view's size changes: the
    /// splitter keeps the explanation page's height, which would otherwise
    /// let a closed panel open by itself when the pane grows (or leave an
    /// open one at the wrong height).
    class TResizeWatch : public QObject
    {
    public:
        explicit TResizeWatch(TImpl& impl) : m_impl(impl) {}

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Resize)
                m_impl.LayOut(m_impl.laidOutOpen);
            return QObject::eventFilter(watched, event);
        }

    private:
        TImpl& m_impl;
    };

    TImpl(GCommandCallback* commands, GPageHostFactory& hosts)
        : splitter(false, commands), page(hosts.MakePageHost(commands, nullptr)),
          text(hosts.MakePageHost(commands, nullptr)), watch(*this)
    {
        // The description comes from the catalogue but is shown as a local
        // page, which could read the user's files with a script.
        if (text)
            text->DisableScripts();
    }

    GSplitBar splitter;
    std::unique_ptr<GPageHost> page;
    std::unique_ptr<GPageHost> text;
    bool panel = false;
    bool laidOutOpen = false; // the panel as last laid out
    TResizeWatch watch;

    void LayOut(bool show)
    {
        laidOutOpen = show;
        QWidget* window = splitter.Window();
        if (window == nullptr)
            return;
        const int h = window->height();
        int position = h;
        if (show)
            position = h >= kPanelHeight ? h - kPanelHeight : 0;
        splitter.SetPanes(nullptr, nullptr, position, true);
    }

    /// The description file, or the page saying there is none (with the
    /// stored name).
    void ShowDescription(int32_t id)
    {
        const std::u16string path = storage::DescriptionPath(id);
        if (!path.empty())
        {
            const std::optional<uint64_t> size = fs::FileSize(path);
            // The escaped file address: '#', '?', '%' or a space in the root
            // folder stays part of the path.
            if (size.has_value() && *size > 0 && text->Navigate(net::FileAddress(path)))
                return;
        }
        text->Navigate(net::LocalPageAddress(net::page::kNoExplain, {storage::StoredName(id)}));
    }
};

GExplainView::GExplainView(GCommandCallback* commands, GPageHostFactory& hosts)
    : GViewBase(commands), m_impl(std::make_unique<TImpl>(commands, hosts))
{
}

// The page hosts' windows go before the splitter window they sit in.
GExplainView::~GExplainView()
{
    if (QWidget* window = m_impl->splitter.Window())
        window->removeEventFilter(&m_impl->watch);
    m_impl->page.reset();
    m_impl->text.reset();
}

int GExplainView::GetId() const
{
    return view::kExplain;
}

int GExplainView::GetPane() const
{
    return pane::kSide;
}

QWidget* GExplainView::Create(QWidget* parent)
{
    if (parent == nullptr || !m_impl->splitter.Create(parent, true, true, false))
        return nullptr;
    QWidget* window = m_impl->splitter.Window();
    window->installEventFilter(&m_impl->watch);
    if (m_impl->page == nullptr || m_impl->text == nullptr || m_impl->page->Create(window, true) == nullptr ||
        m_impl->text->Create(window, true) == nullptr)
        return nullptr;
    return window;
}

void GExplainView::OnFirstShow()
{
    QWidget* window = m_impl->splitter.Window();
    m_impl->laidOutOpen = false;
    m_impl->splitter.SetPanes(m_impl->page->Window(), m_impl->text->Window(),
                              window != nullptr ? window->height() : 0, true);
}

void GExplainView::Load(const std::vector<std::u16string>& arguments, int32_t number)
{
    if (number != 0)
    {
        m_impl->ShowDescription(number);
        m_impl->LayOut(m_impl->panel);
    }
    else
    {
        m_impl->LayOut(false);
    }
    m_impl->page->Navigate(net::LocalPageAddress(net::page::kExplain, arguments));
}

bool GExplainView::SetExplanation(bool show, bool toggle)
{
    if (toggle)
        show = !m_impl->panel;
    m_impl->panel = show;
    QWidget* window = Window();
    if (window != nullptr && !window->isHidden())
        m_impl->LayOut(show);
    return show;
}

bool GExplainView::ExplanationShown() const
{
    return m_impl->panel;
}

int GExplainView::PanelPosition() const
{
    return m_impl->splitter.Position();
}

GPageHost& GExplainView::ExplanationHost() const
{
    return *m_impl->page;
}

GPageHost& GExplainView::TextHost() const
{
    return *m_impl->text;
}

} // namespace qm
