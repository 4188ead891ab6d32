/*
 * Lays out a row of bitmap buttons under the game, centred in the bar. Create makes the bar's
 * widget and then the replay, full-screen and explanation buttons. Each made button is recorded in
 * TImpl::layout. Button command events reach TWidget::event, which passes them to
 * TImpl::OnCommand. OnCommand acts through the play callback for replay and pause, and through the
 * command callback for full screen and the explanation.
 */
#include "ui/bars/PlayBar.h"

#include "ui/CommandCallback.h"
#include "ui/controls/BitmapButton.h"
#include "ui/controls/MessageBoxes.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <vector>

namespace qm
{
namespace
{

bool AskReplay(QWidget* owner)
{
    // Asks the replay question with owner as its parent and gives true only for a yes.
    return AnsweredYes(*MakeReplayQuestion(owner));
}

} // namespace

class GPlayBar::TImpl
{
public:
    class TWidget;

    struct TLayoutItem
    {
        GBitmapButton* button = nullptr;
        int width = 0;
        int height = 0;
    };

    TImpl(GPlayBar& bar, GCommandCallback* c, GPlayBarCallback* cb)
        : owner(bar), replay(2031, &bar, 1), pause(2032, &bar, 2), fullScreen(2033, &bar, 2),
          explain(2034, &bar, 1), commands(c), callback(cb)
    {
    }

    GPlayBar& owner;
    std::vector<TLayoutItem> layout;
    GBitmapButton replay;
    GBitmapButton pause;
    GBitmapButton fullScreen;
    GBitmapButton explain;
    GCommandCallback* commands;
    GPlayBarCallback* callback;
    // Always holds a callable; SetReplayQuestion falls back to AskReplay, so OnCommand can call it
    // without a check.
    GReplayQuestion question = AskReplay;

    bool AddButton(GBitmapButton& button, const char16_t* text, int id)
    {
        // A button whose window cannot be made is not recorded, so LayOut never sees it.
        if (!button.Create(owner.Window(), text, id, 0))
            return false;
        layout.push_back({&button, button.ImageWidth(), button.ImageHeight()});
        return true;
    }

    /// One centred row without gaps.
    void LayOut()
    {
        QWidget* window = owner.Window();
        if (window == nullptr)
            return;
        int total = 0;
        int height = 0;
        for (const TLayoutItem& item : layout)
        {
            if (item.button->Window() == nullptr)
                continue;
            total += item.width;
            // The row height is taken from the last button that has a window.
            height = item.height;
        }
        const QRect client = window->rect();
        // Centring uses right()+1 as the far edge. For a 400x30 client and 240 pixels of buttons
        // 24 high: x = (0+399+1-240)/2 = 80 and y = (0+29+1-24)/2 = 3.
        int x = (client.left() + client.right() + 1 - total) / 2;
        const int y = (client.top() + client.bottom() + 1 - height) / 2;
        for (const TLayoutItem& item : layout)
        {
            if (QAbstractButton* button = item.button->Window())
            {
                button->setGeometry(x, y, item.width, item.height);
                x += item.width;
            }
        }
    }

    void OnCommand(int id)
    {
        switch (id)
        {
        case kReplayId:
            if (callback == nullptr)
                return;
            // Without a command callback there is no frame to ask from, so the replay goes ahead
            // without the question.
            if (commands == nullptr || question(commands->GetFrameWindow()))
                callback->OnReplay();
            return;
        case kPauseId:
            if (callback == nullptr)
                return;
            // The button's own state records whether the game is paused: state 0 pauses and sets
            // state 1, and state 1 resumes and sets state 0.
            if (pause.State() == 0)
            {
                callback->OnPause(true);
                pause.SetState(1);
            }
            else
            {
                callback->OnPause(false);
                pause.SetState(0);
            }
            return;
        case kFullScreenId:
            if (commands == nullptr)
                return;
            // This path only reads the full-screen button's state; it changes only through
            // SetFullScreenState.
            if (fullScreen.State() == 0)
                commands->EnterFullScreen();
            else
                PostEscapeToFrame();
            return;
        case kExplainId:
            if (commands != nullptr)
                commands->ShowExplanation(false, true);
            return;
        default:
            return;
        }
    }

    /// Escape at the frame leaves full screen.
    void PostEscapeToFrame()
    {
        QWidget* frame = commands->GetFrameWindow();
        if (frame == nullptr)
            return;
        // The key goes to the frame's native window when it has one, otherwise to the widget
        // itself.
        QObject* target =
            frame->windowHandle() != nullptr ? static_cast<QObject*>(frame->windowHandle()) : frame;
        // Posted rather than sent, so full screen ends after this handler returns. Qt takes
        // ownership of the posted event.
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    }
};

class GPlayBar::TImpl::TWidget : public QWidget
{
public:
    TWidget(TImpl& impl, QWidget* parent) : QWidget(parent), m_impl(impl) {}

protected:
    // Recentres the row on every resize.
    void resizeEvent(QResizeEvent*) override { m_impl.LayOut(); }

    bool event(QEvent* event) override
    {
        if (event->type() == GCommandEvent::EventType())
        {
            m_impl.OnCommand(static_cast<GCommandEvent*>(event)->ControlId());
            return true;
        }
        return QWidget::event(event);
    }

private:
    TImpl& m_impl;
};

GPlayBar::GPlayBar(GCommandCallback* commands, GPlayBarCallback* callback)
    : m_impl(std::make_unique<TImpl>(*this, commands, callback))
{
}

GPlayBar::~GPlayBar() = default;

bool GPlayBar::Create(QWidget* parent)
{
    QWidget* window = MakeWindow(parent, [&] { return new TImpl::TWidget(*m_impl, parent); });
    if (window == nullptr)
        return false;
    window->setAutoFillBackground(true);
    if (!m_impl->AddButton(m_impl->replay, u"再玩一次", kReplayId) ||
        !m_impl->AddButton(m_impl->fullScreen, u"全屏游戏", kFullScreenId) ||
        !m_impl->AddButton(m_impl->explain, u"游戏说明", kExplainId))
    {
        // Buttons after the failing one are never made. The layout list is cleared before the
        // window is deleted, so no later LayOut touches the buttons that were recorded.
        m_impl->layout.clear();
        DeleteWindow();
        return false;
    }
    window->show();
    m_impl->LayOut();
    return true;
}

void GPlayBar::OnCommand(int controlId)
{
    m_impl->OnCommand(controlId);
}

void GPlayBar::SetFullScreenState(int state)
{
    m_impl->fullScreen.SetState(state);
}

void GPlayBar::SetReplayQuestion(GReplayQuestion question)
{
    // An empty function restores the default question.
    m_impl->question = question ? std::move(question) : GReplayQuestion(AskReplay);
}

// Maps each known control id to its button object, whether or not it has a window; any other id
// gives null.
GBitmapButton* GPlayBar::Button(int controlId) const
{
    switch (controlId)
    {
    case kReplayId:
        return &m_impl->replay;
    case kPauseId:
        return &m_impl->pause;
    case kFullScreenId:
        return &m_impl->fullScreen;
    case kExplainId:
        return &m_impl->explain;
    default:
        return nullptr;
    }
}

} // namespace qm
