#pragma once

#include <memory>

class QWidget;

namespace qm
{

class GCommandCallback;

/// A window split into two panes by a bar: side by side (vertical bar) or one
/// above the other (horizontal bar). Fixed splitters have a bar of width 0;
/// interactive ones a 10-pixel bar the user drags, and the vertical ones a grip
/// in the middle of the bar that opens or closes the side pane (170 pixels).
class GSplitBar
{
public:
    /// The operations of one orientation.
    class TImpl
    {
    public:
        virtual ~TImpl() = default;
        virtual bool Create(QWidget* parent, bool startAligned, bool fixed, bool visible) = 0;
        virtual QWidget* Window() const = 0;
        virtual void SetPanes(QWidget* first, QWidget* second, int position, bool update) = 0;
        virtual void Collapse(bool collapse, bool remember) = 0;
        virtual void ShowSidePane(bool show) = 0;
        virtual int Position() const = 0;
        virtual int RememberedPosition() const = 0;
        virtual int MaxPosition() const = 0;
        virtual bool IsDragging() const = 0;
    };

    /// 1 = vertical bar (panes left and right), 0 = horizontal (top and bottom).
    template <int kVertical> class GSplitBarImpl;

    /// `callback` (not owned, may be null) only gives the frame window for
    /// painting the bar with the frame gradient.
    GSplitBar(bool vertical, GCommandCallback* callback);
    ~GSplitBar();
    GSplitBar(const GSplitBar&) = delete;
    GSplitBar& operator=(const GSplitBar&) = delete;

    /// Makes the splitter window in `parent`, filling the parent's rectangle.
    /// False without a parent or when already created.
    bool Create(QWidget* parent, bool startAligned, bool fixed, bool visible);
    QWidget* Window() const;

    /// When position is not -1 it is set (clamped) without layout; each
    /// non-null pane replaces the current one (re-parented into the splitter);
    /// update lays out at once.
    void SetPanes(QWidget* first, QWidget* second, int position = -1, bool update = true);

    /// Vertical only. (true, true) remembers the position; (true, false) moves
    /// to the closed position; (false, any) returns to the remembered one.
    void Collapse(bool collapse, bool remember);

    /// Vertical only. Moves to the open position (true) or the closed one.
    void ShowSidePane(bool show);

    bool IsVertical() const;
    int Position() const;
    int RememberedPosition() const;
    int MaxPosition() const;
    bool IsDragging() const;

private:
    bool m_vertical;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
