#pragma once

#include "ui/controls/WindowOwner.h"

#include <memory>

class QComboBox;
class QWidget;

namespace qm
{

class GCommandCallback;

/// The main bar's search-type list: a drop-down list that sends the search
/// command on Enter.
class GSearchComboBox : public GWindowOwner<QComboBox>
{
public:
    /// `callback` (not owned) may be null: then Enter sends nothing.
    explicit GSearchComboBox(GCommandCallback* callback);
    ~GSearchComboBox();

    /// Makes the list in `parent`. False without a parent or when already
    /// created.
    bool Create(QWidget* parent);

    /// Index of the selected entry; 0 when the list does not exist or has no
    /// selection.
    int SelectedIndex() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
