/*
 * Builds the plain views' empty window, which stays hidden until its view is shown.
 */
#include "ui/PlainView.h"

#include "ui/CommandCallback.h"

#include <QWidget>

namespace qm
{

GPlainView::GPlainView(GCommandCallback* commands) : GViewBase(commands) {}

void GPlainView::OnFirstShow() {}

QWidget* GPlainView::Create(QWidget* parent)
{
    // Without a parent container no window is made, and null is returned.
    if (parent == nullptr)
        return nullptr;
    auto* window = new QWidget(parent);
    window->hide();
    return window;
}

} // namespace qm
