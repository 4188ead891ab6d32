#pragma once

#include "ui/controls/WindowOwner.h"

#include <memory>

class QWidget;

namespace qm
{

class GCommandCallback;

/// A plain window that only paints: the frame gradient, a cream fill, or (as
/// the host of an edit) the window colour. In edit-host mode it centres its
/// first child widget vertically by the text height of its font.
class GEmptyBar : public GWindowOwner<QWidget>
{
public:
    GEmptyBar(GCommandCallback* callback, bool creamFill, bool editHost);
    ~GEmptyBar();

    bool Create(QWidget* parent);

    bool IsEditHost() const;
    bool IsCreamFill() const;

    /// Lays out the hosted edit now (edit-host mode; also done on every resize).
    void LayOut();

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

/// Top of the edit in an edit host: (external leading + client top + client
/// bottom - text height + 2) / 2, not above the client top.
int EditHostTop(int clientTop, int clientBottom, int textHeight, int externalLeading);

} // namespace qm
