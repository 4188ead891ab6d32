#pragma once

#include "ui/ViewBase.h"

namespace qm
{

/// A view whose content is an empty window of its own, created hidden in its
/// pane container. The download, explanation and play views start from it;
/// their pages and players are built into that window.
class GPlainView : public GViewBase
{
public:
    explicit GPlainView(GCommandCallback* commands);
    void OnFirstShow() override;
    QWidget* Create(QWidget* parent) override;
};

} // namespace qm
