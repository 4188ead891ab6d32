#include "ui/views/ExplainView.h"

#include "net/Address.h"
#include "net/AddressEncoding.h"
#include "platform/FileSystem.h"
#include "storage/GameRecords.h"
#include "ui/CommandCallback.h"
#include "ui/frame/SplitBar.h"
#include "ui/views/PageHost.h"

#include <QEvent>
#include <QFileSystemWatcher>
#include <QTimer>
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
        QObject::connect(&arrivals, &QFileSystemWatcher::directoryChanged, [this] { CheckArrival(); });
        QObject::connect(&arrivals, &QFileSystemWatcher::fileChanged, [this] { CheckArrival(); });
        writerPoll.setSingleShot(true);
        writerPoll.setInterval(kWriterPollMs);
        QObject::connect(&writerPoll, &QTimer::timeout, [this] { CheckArrival(); });
    }

    /// How often a description still being written is looked at again: its
    /// writer lets go of its lock without any file system event.
    static constexpr int kWriterPollMs = 100;

    GSplitBar splitter;
    std::unique_ptr<GPageHost> page;
    std::unique_ptr<GPageHost> text;
    bool panel = false;
    bool laidOutOpen = false; // the panel as last laid out
    TResizeWatch watch;
    int32_t awaited = 0; ///< the game whose description has not arrived yet
    QFileSystemWatcher arrivals;
    QTimer writerPoll;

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

    /// The description file when it is complete: present, not empty and no
    /// longer being written by its download. Empty otherwise.
    static std::u16string CompleteDescription(int32_t id)
    {
        const std::u16string path = storage::DescriptionPath(id);
        if (path.empty())
            return {};
        const std::optional<uint64_t> size = fs::FileSize(path);
        if (!size.has_value() || *size == 0 || fs::IsBeingWritten(path))
            return {};
        return path;
    }

    /// The description file, or the page saying there is none (with the
    /// stored name). The text and the movie of a game download side by
    /// side, so the game can start before its text is complete: the panel
    /// then waits for it and shows it as soon as it is there.
    void ShowDescription(int32_t id)
    {
        StopAwaiting();
        // The escaped file address: '#', '?', '%' or a space in the root
        // folder stays part of the path.
        const std::u16string path = CompleteDescription(id);
        if (!path.empty() && text->Navigate(net::FileAddress(path)))
            return;
        text->Navigate(net::LocalPageAddress(net::page::kNoExplain, {storage::StoredName(id)}));
        Await(id);
    }

    void Await(int32_t id)
    {
        awaited = id;
        // The description's download creates the file inside the game
        // folder; without the folder no download is under way.
        const std::u16string folder = storage::GameFolder(id);
        if (!fs::IsFolder(folder) || !arrivals.addPath(QString::fromStdU16String(folder)))
        {
            awaited = 0;
            return;
        }
        CheckArrival();
    }

    void StopAwaiting()
    {
        awaited = 0;
        writerPoll.stop();
        const QStringList watched = arrivals.files() + arrivals.directories();
        if (!watched.isEmpty())
            arrivals.removePaths(watched);
    }

    /// Shows the awaited description once it is complete. While it is being
    /// written its file is watched for more data, and looked at again a
    /// moment later for the end of the writing.
    void CheckArrival()
    {
        if (awaited == 0)
            return;
        const std::u16string complete = CompleteDescription(awaited);
        if (!complete.empty())
        {
            StopAwaiting();
            text->Navigate(net::FileAddress(complete));
            return;
        }
        const std::u16string path = storage::DescriptionPath(awaited);
        if (path.empty())
            return;
        const QString file = QString::fromStdU16String(path);
        if (!arrivals.files().contains(file))
            arrivals.addPath(file);
        if (fs::IsBeingWritten(path))
            writerPoll.start();
    }
};

GExplainView::GExplainView(GCommandCallback* commands, GPageHostFactory& hosts)
    : GViewBase(commands), m_impl(std::make_unique<TImpl>(commands, hosts))
{
}

// The page hosts' windows go before the splitter window they sit in.
GExplainView::~GExplainView()
{
    m_impl->StopAwaiting();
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
