#include "ui/views/PlayView.h"

#include "platform/Clock.h"
#include "storage/GameRecords.h"
#include "ui/CommandCallback.h"
#include "ui/bars/PlayBar.h"
#include "ui/frame/SplitBar.h"
#include "ui/views/GameHost.h"
#include "ui/views/PageHost.h"

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace qm
{
namespace
{

constexpr int kPlayBarHeight = 30;
/// The game that the player loads afresh before its movie.
constexpr int32_t kReloadFirstGame = 2;
/// Shown in the game's place when the host refuses its movie file.
constexpr char16_t kMovieRefused[] = u"无法播放这个游戏：它的影片文件不存在或已损坏。";
/// How long a game plays before the page of the host for the next game is
/// loaded, so that loading it does not slow the game's own start.
constexpr int kSparePageDelayMs = 1000;

} // namespace

/// Tells the play view when its window is hidden and shown again.
class GVisibilityWatch final : public QObject
{
public:
    explicit GVisibilityWatch(std::function<void(bool)> changed) : m_changed(std::move(changed)) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Show)
            m_changed(event->type() == QEvent::Show);
        return QObject::eventFilter(object, event);
    }

private:
    std::function<void(bool)> m_changed;
};

class GPlayView::TImpl final : public GPlayBarCallback
{
public:
    TImpl(GCommandCallback* c, GPageHostFactory& h)
        : commands(c), hosts(h), bar(c, this), splitter(false, c),
          watch([this](bool shown) { OnShown(shown); })
    {
        spareTimer.setSingleShot(true);
        spareTimer.setInterval(kSparePageDelayMs);
        QObject::connect(&spareTimer, &QTimer::timeout, [this] { ReadySparePage(); });
    }

    GCommandCallback* commands;
    GPageHostFactory& hosts;
    GPlayBar bar;
    GSplitBar splitter;
    std::unique_ptr<GGameHost> host;
    /// A host made ready in the background for the next game: its page
    /// while a game plays, its started player too while the view is hidden
    /// (the user is choosing one).
    std::unique_ptr<GGameHost> spare;
    bool spareStarted = false; ///< the spare's player was started
    QTimer spareTimer;         ///< loads the spare's page once a game plays
    std::u16string moviePath;
    bool reloadFirst = false;
    bool firstMovie = true;
    bool fullScreen = false;
    bool offeringInstall = false;
    bool pausedWhileHidden = false;
    GVisibilityWatch watch;
    QPointer<QLabel> refused; ///< in the host's place while its movie is refused

    int BarPosition() const
    {
        QWidget* window = splitter.Window();
        return window != nullptr ? window->height() - kPlayBarHeight : 0;
    }

    /// A new host with its window in the splitter; null when it cannot be
    /// made (no usable player).
    std::unique_ptr<GGameHost> MakeHost()
    {
        std::unique_ptr<GGameHost> made = hosts.MakeGameHost(commands);
        if (made == nullptr || made->Create(splitter.Window()) == nullptr)
            return nullptr;
        made->SetFitToWindow(fullScreen);
        return made;
    }

    /// A hidden view runs no movie: the game pauses until the view is shown
    /// again, and the spare host starts its player for the game the user may
    /// choose next. A spare that started its player and is shown again
    /// without being used is let go, so a game that plays keeps no second
    /// player, only a page.
    void OnShown(bool shown)
    {
        if (!shown)
        {
            if (host != nullptr && !moviePath.empty() && !pausedWhileHidden)
            {
                host->PausePlayback(true);
                pausedWhileHidden = true;
            }
            // Not for a window that closes or is minimised.
            QWidget* top = splitter.Window() != nullptr ? splitter.Window()->window() : nullptr;
            const bool choosing = top != nullptr && top->isVisible() && !top->isMinimized();
            if (choosing && host != nullptr && !firstMovie)
            {
                spareTimer.stop();
                if (spare == nullptr)
                    spare = MakeHiddenHost();
                if (spare != nullptr)
                {
                    spare->Prepare();
                    spareStarted = true;
                }
            }
            return;
        }
        // A game shown now (Load follows the show) takes the spare and
        // replaces the paused one; otherwise the paused game goes on, and a
        // spare whose player started goes.
        QTimer::singleShot(0, splitter.Window(),
                           [this]
                           {
                               QWidget* window = splitter.Window();
                               if (window == nullptr || !window->isVisible())
                                   return;
                               if (pausedWhileHidden && host != nullptr)
                                   host->PausePlayback(false);
                               pausedWhileHidden = false;
                               if (spareStarted)
                               {
                                   spare.reset();
                                   spareStarted = false;
                                   if (!moviePath.empty())
                                       spareTimer.start();
                               }
                           });
    }

    /// A new host whose window stays hidden until it plays.
    std::unique_ptr<GGameHost> MakeHiddenHost()
    {
        std::unique_ptr<GGameHost> made = MakeHost();
        if (made != nullptr)
            made->Window()->hide();
        return made;
    }

    /// While a game plays, the next game's host loads its page.
    void ReadySparePage()
    {
        QWidget* window = splitter.Window();
        if (spare != nullptr || host == nullptr || window == nullptr || !window->isVisible())
            return;
        spare = MakeHiddenHost();
        if (spare != nullptr)
            spare->PreparePage();
    }

    /// The spare host (scaled as the view is now), else a new one.
    std::unique_ptr<GGameHost> TakeSpareOrMakeHost()
    {
        spareStarted = false;
        if (spare == nullptr)
            return MakeHost();
        spare->SetFitToWindow(fullScreen);
        return std::move(spare);
    }

    /// Without a usable player the user is offered its installation, over
    /// the frame window; never twice at once (the offer's dialog runs its
    /// own event loop, in which commands go on).
    void OfferInstall()
    {
        if (offeringInstall)
            return;
        offeringInstall = true;
        hosts.OfferPlayerInstall(commands != nullptr ? commands->GetFrameWindow() : nullptr);
        offeringInstall = false;
    }

    void PlayMovie(const std::u16string& path, bool reload)
    {
        moviePath = path;
        reloadFirst = reload;
        if (host == nullptr)
        {
            // A player installed since the view was made plays this game.
            host = MakeHost();
            if (host == nullptr)
            {
                OfferInstall();
                return;
            }
            firstMovie = false;
            splitter.SetPanes(host->Window(), bar.Window(), BarPosition(), true);
        }
        else if (firstMovie)
        {
            firstMovie = false;
        }
        else if (std::unique_ptr<GGameHost> fresh = TakeSpareOrMakeHost())
        {
            fresh->Window()->show();
            splitter.SetPanes(fresh->Window(), nullptr, BarPosition(), true);
            host = std::move(fresh);
        }
        // The new game starts playing (a paused game was replaced).
        pausedWhileHidden = false;
        Start();
    }

    /// Starts the current movie in the host; a movie file the host refuses
    /// (missing, or not a movie it can play) is said so in the game's place
    /// instead of a black pane.
    void Start()
    {
        const bool played = host->PlayMovie(moviePath, reloadFirst);
        QWidget* game = host->Window();
        if (played && spare == nullptr)
            spareTimer.start();
        if (!played && game != nullptr)
        {
            if (refused == nullptr)
            {
                refused = new QLabel(splitter.Window());
                refused->setObjectName(QStringLiteral("movieRefused"));
                refused->setTextFormat(Qt::PlainText);
                refused->setAlignment(Qt::AlignCenter);
                refused->setWordWrap(true);
                refused->setAutoFillBackground(true);
                QPalette colours = refused->palette();
                colours.setColor(QPalette::Window, Qt::black);
                colours.setColor(QPalette::WindowText, Qt::white);
                refused->setPalette(colours);
                refused->setText(QString::fromStdU16String(kMovieRefused));
            }
            game->hide();
            splitter.SetPanes(refused, nullptr, BarPosition(), true);
            refused->show();
        }
        else if (refused != nullptr && !refused->isHidden())
        {
            refused->hide();
            if (game != nullptr)
            {
                game->show();
                splitter.SetPanes(game, nullptr, BarPosition(), true);
            }
        }
    }

    void PlayGame(int32_t id)
    {
        if (id == 0)
            return;
        if (commands != nullptr)
            commands->StopDownload();
        const std::u16string movie = storage::RecordPlayStart(id, GClock::NowSeconds());
        PlayMovie(movie, id == kReloadFirstGame);
    }

    bool Focus(QWidget* window)
    {
        if (window == nullptr || window->isHidden())
            return false;
        if (host != nullptr && host->Window() != nullptr)
            host->Focus();
        else
            window->setFocus(Qt::OtherFocusReason);
        return true;
    }

    void OnReplay() override
    {
        if (moviePath.empty() || host == nullptr)
            return;
        Start();
        Focus(splitter.Window());
    }

    void OnPause(bool pause) override
    {
        if (host != nullptr)
            host->PausePlayback(pause);
    }
};

GPlayView::GPlayView(GCommandCallback* commands, GPageHostFactory& hosts)
    : GViewBase(commands), m_impl(std::make_unique<TImpl>(commands, hosts))
{
}

// The host and the bar go before the splitter's window, which the base
// deletes with their windows in it.
GPlayView::~GPlayView()
{
    if (QWidget* window = m_impl->splitter.Window())
        window->removeEventFilter(&m_impl->watch);
    m_impl->spare.reset();
    m_impl->host.reset();
}

int GPlayView::GetId() const
{
    return view::kPlay;
}

int GPlayView::GetPane() const
{
    return pane::kMain;
}

QWidget* GPlayView::Create(QWidget* parent)
{
    if (parent == nullptr || !m_impl->splitter.Create(parent, false, true, false))
        return nullptr;
    if (!m_impl->bar.Create(m_impl->splitter.Window()))
        return nullptr;
    m_impl->splitter.Window()->installEventFilter(&m_impl->watch);
    // Without a usable player the view stays, with its bar and no game, and
    // the player's installation is offered.
    if (m_impl->host == nullptr)
    {
        m_impl->host = m_impl->MakeHost();
        if (m_impl->host == nullptr)
            m_impl->OfferInstall();
    }
    return m_impl->splitter.Window();
}

void GPlayView::OnFirstShow()
{
    QWidget* game = m_impl->host != nullptr ? m_impl->host->Window() : nullptr;
    m_impl->splitter.SetPanes(game, m_impl->bar.Window(), m_impl->BarPosition(), true);
}

void GPlayView::Load(const std::vector<std::u16string>&, int32_t number)
{
    m_impl->PlayGame(number);
}

bool GPlayView::FocusGame()
{
    return m_impl->Focus(Window());
}

void GPlayView::SetFullScreen(bool fullScreen)
{
    m_impl->fullScreen = fullScreen;
    m_impl->bar.SetFullScreenState(fullScreen ? 1 : 0);
    if (m_impl->host != nullptr)
        m_impl->host->SetFitToWindow(fullScreen);
}

bool GPlayView::IsFullScreen() const
{
    return m_impl->fullScreen;
}

GGameHost* GPlayView::GameHost() const
{
    return m_impl->host.get();
}

GGameHost* GPlayView::SpareHost() const
{
    return m_impl->spare.get();
}

GPlayBar& GPlayView::PlayBar() const
{
    return m_impl->bar;
}

const std::u16string& GPlayView::MoviePath() const
{
    return m_impl->moviePath;
}

bool GPlayView::ReloadFirst() const
{
    return m_impl->reloadFirst;
}

} // namespace qm
