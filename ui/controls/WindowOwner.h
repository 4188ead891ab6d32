#pragma once

#include <QPointer>
#include <QWidget>

namespace qm
{

/// The base of a bar or control that makes one widget in Create and owns it.
/// Qt deletes a child widget with its parent, so the widget may be gone
/// before its owner: Window() is then null and nothing is deleted twice.
template <class TWindow> class GWindowOwner
{
public:
    GWindowOwner(const GWindowOwner&) = delete;
    GWindowOwner& operator=(const GWindowOwner&) = delete;

    /// The widget; null before Create or once its parent destroyed it.
    TWindow* Window() const { return m_window.data(); }

protected:
    GWindowOwner() = default;
    /// Runs after the owner's own destructor, so its parts (buttons, child
    /// controls) go before the widget that holds them.
    ~GWindowOwner() { DeleteWindow(); }

    /// The start of every Create: makes the widget with `make()` and keeps
    /// it, unless there is no parent or a widget was made already (null).
    template <class TMake> auto MakeWindow(const QWidget* parent, TMake make) -> decltype(make())
    {
        if (parent == nullptr || !m_window.isNull())
            return nullptr;
        auto* window = make();
        m_window = window;
        return window;
    }

    /// Create of a bar that fills its parent: the widget made, covering the
    /// parent's rectangle and shown. False as MakeWindow gives null.
    template <class TMake> bool MakeFillingWindow(const QWidget* parent, TMake make)
    {
        QWidget* window = MakeWindow(parent, make);
        if (window == nullptr)
            return false;
        window->setGeometry(parent->rect());
        window->show();
        return true;
    }

    /// Deletes the widget now (a Create that failed half-way).
    void DeleteWindow()
    {
        TWindow* window = m_window.data();
        m_window.clear();
        delete window;
    }

private:
    QPointer<TWindow> m_window;
};

} // namespace qm
