#pragma once

#include <QWidget>
#include <chrono>
#include <memory>

namespace qm
{

/// A top-level window without the system's frame that sizes itself by its own
/// border: the border shows sizing cursors, a press on it hands the resize to
/// the window manager (or follows the mouse where it cannot take it), a double
/// click on the top edge asks for the maximise window command, and the
/// window's shape rounds its top corners. It paints the border around
/// ClientRect(); what lies inside belongs to the subclass.
class GFramelessWindow : public QWidget
{
public:
    GFramelessWindow();
    ~GFramelessWindow() override;
    GFramelessWindow(const GFramelessWindow&) = delete;
    GFramelessWindow& operator=(const GFramelessWindow&) = delete;

    /// Sets the sizing limits (the minimum tracking size, twice the primary
    /// screen) and the first rectangle: the preferred size centred in the
    /// work area, or just the preferred size without one.
    void PlaceInWorkArea(const QRect& workArea);

    /// Shows, raises and activates the window after `delay`; the window takes
    /// the focus itself unless a child had it.
    void ShowAfter(std::chrono::milliseconds delay);

    /// The window without its border: where the client window goes.
    QRect ClientRect() const;

    /// The cursor shown over the sides `edges` (frame::TEdge bits).
    static Qt::CursorShape CursorFor(unsigned edges);

protected:
    /// Whether the border sizes the window now. A maximised or full-screen
    /// window has no sizing border and no double click on it.
    virtual bool Sizable() const;

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
