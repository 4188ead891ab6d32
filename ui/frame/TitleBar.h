#pragma once

#include "ui/controls/WindowOwner.h"

#include <memory>

class QWidget;

namespace qm
{

class GCommandCallback;

/// The title strip: the logo, and the minimize, maximize/restore and close
/// buttons, which post window commands (GSysCommandEvent) to the frame window.
/// Pressing the strip moves the frame window; a double click posts maximize,
/// or restore while maximized.
class GTitleBar : public GWindowOwner<QWidget>
{
public:
    explicit GTitleBar(GCommandCallback* callback);
    /// The buttons go first, then the bar.
    ~GTitleBar();

    /// Makes the bar in `parent` with its three buttons; false when a button
    /// cannot be made (its image is missing).
    bool Create(QWidget* parent);

    /// Stores the flag and shows the restore picture (true) or the maximize
    /// picture (false) on the middle button.
    void SetMaximized(bool maximized);
    bool IsMaximized() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
