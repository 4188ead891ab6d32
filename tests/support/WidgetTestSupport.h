#pragma once

// Helpers for the widget tests: one QApplication per test executable (on the
// offscreen platform unless told otherwise) and rendering into images; the
// command interface the widgets are given is tests/support/RecordingCommandCallback.h.

#include "tests/support/RecordingCommandCallback.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qm::test
{

inline QApplication& EnsureApplication()
{
    static QApplication* app = []
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        static int argc = 1;
        static char name[] = "quillmoor_ui_test";
        static char* argv[] = {name, nullptr};
        // Left alive until exit: widgets of static fixtures may outlive main.
        return new QApplication(argc, argv);
    }();
    return *app;
}

/// Base of the widget fixtures: the application exists before any member
/// widget of a fixture is made.
class GWidgetTest : public ::testing::Test
{
protected:
    GWidgetTest() { EnsureApplication(); }
};

/// The widget painted alone (no parent background) onto a marker colour.
inline QImage Render(QWidget& widget, QColor marker = QColor(1, 2, 3))
{
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(marker);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline QRgb Pixel(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000u;
}

/// Sends a mouse event straight to the widget, as the window system would
/// deliver it (local and global positions the same offset apart).
inline void SendMouse(QWidget& widget, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                      Qt::MouseButtons buttons = Qt::LeftButton)
{
    const QPointF local(pos);
    const QPointF global = widget.mapToGlobal(local);
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

} // namespace qm::test
