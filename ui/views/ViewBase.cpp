#include "ui/views/ViewBase.h"

#include "ui/CommandCallback.h"
#include "ui/views/ViewState.h"

#include <QPointer>
#include <QWidget>

namespace qm
{

class GViewBase::TImpl
{
public:
    std::unique_ptr<TViewState> state = std::make_unique<TViewState>();
    QPointer<QWidget> window;
};

GViewBase::GViewBase(GCommandCallback* commands) : m_impl(std::make_unique<TImpl>())
{
    m_impl->state->commands = commands;
}

GViewBase::~GViewBase()
{
    // The pane container owns the window as its child; a view that goes
    // before its container takes its window with it.
    delete m_impl->window.data();
}

bool GViewBase::AlwaysReload() const
{
    return false;
}

void GViewBase::Load(const std::vector<std::u16string>&, int32_t) {}

void GViewBase::Show(bool visible, const std::vector<std::u16string>& arguments, int32_t number)
{
    if (QWidget* window = m_impl->window.data())
    {
        // isHidden, not isVisible: the frame may not be on screen yet, and
        // what counts is the view's own state inside its pane.
        if (!visible && !window->isHidden())
        {
            window->hide();
        }
        else if (visible && window->isHidden())
        {
            window->show();
            if (GCommandCallback* commands = m_impl->state->commands)
                commands->SetPaneWindow(GetPane(), window);
        }
    }
    if (!visible)
        return;
    TShowDecision decision = DecideShow(*m_impl->state, AlwaysReload(), arguments, number);
    if (decision.firstShow)
        OnFirstShow();
    if (decision.load)
        Load(arguments, number);
}

QWidget* GViewBase::Window() const
{
    return m_impl->window.data();
}

void GViewBase::SetWindow(QWidget* window)
{
    m_impl->window = window;
}

GCommandCallback* GViewBase::Commands() const
{
    return m_impl->state->commands;
}

const TViewState& GViewBase::State() const
{
    return *m_impl->state;
}

} // namespace qm
