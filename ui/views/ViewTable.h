#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace qm
{

class GCommandCallback;
class GPageHostFactory;
class GViewBase;

/// The frame's views in table order, and for each pane the view shown there.
/// At most one view of a pane is visible at a time.
class GViewTable
{
public:
    explicit GViewTable(std::vector<std::unique_ptr<GViewBase>> views);
    ~GViewTable();
    GViewTable(const GViewTable&) = delete;
    GViewTable& operator=(const GViewTable&) = delete;

    /// Creates every view's window in the container of its pane (1 left,
    /// 2 main, 3 side) and keeps it as the view's window. Every view is
    /// tried; false when any of them failed (or its pane has no container).
    bool CreateAll(QWidget* leftPane, QWidget* mainPane, QWidget* sidePane);

    /// Shows the first view numbered `viewNumber` with the input, after
    /// hiding the other view of its pane; the play view then gives the game
    /// the keyboard focus. An unknown number does nothing.
    void ShowView(int viewNumber, const std::vector<std::u16string>& arguments, int32_t number);

    /// The first view with that number; null when there is none.
    GViewBase* Find(int viewNumber) const;
    /// The view shown in the pane; null when none has been shown yet.
    GViewBase* ShownIn(int pane) const;
    size_t Size() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

/// The twelve views in the order of their numbers, each with the frame's
/// command interface; the page views get their page hosts from `hosts`.
std::vector<std::unique_ptr<GViewBase>> MakeStandardViews(GCommandCallback* commands,
                                                          GPageHostFactory& hosts);

} // namespace qm
