#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace qm
{

class GCommandCallback;
struct TViewState;

/// View numbers: which view a group puts into each pane.
namespace view
{
inline constexpr int kAbout = 1;
inline constexpr int kCatalog = 2;
inline constexpr int kConfig = 3;
inline constexpr int kDownload = 4;
inline constexpr int kEveryday = 5;
inline constexpr int kExplain = 6;
inline constexpr int kHotest = 7;
inline constexpr int kList = 8;
inline constexpr int kLocal = 9;
inline constexpr int kNewest = 10;
inline constexpr int kPlay = 11;
inline constexpr int kSearch = 12;
inline constexpr int kCount = 12;
} // namespace view

/// One window that always sits in the same pane (1 left, 2 main, 3 side)
/// and loads its content for an argument list and a number. The view keeps
/// its content while hidden and reloads only when a show asks for something
/// new (see Show).
class GViewBase
{
public:
    /// commands: the frame's command interface (not owned, may be null).
    explicit GViewBase(GCommandCallback* commands);
    /// Deletes the view's window if it still exists.
    virtual ~GViewBase();
    GViewBase(const GViewBase&) = delete;
    GViewBase& operator=(const GViewBase&) = delete;

    virtual int GetId() const = 0;
    virtual int GetPane() const = 0;
    /// Reload on every show; false unless a view says otherwise.
    virtual bool AlwaysReload() const;
    /// One-time layout, on the first show before the first load.
    virtual void OnFirstShow() = 0;
    /// Creates the view's top window (hidden) in the pane container; null on
    /// failure.
    virtual QWidget* Create(QWidget* parent) = 0;
    /// Loads the content; does nothing unless a view says otherwise.
    virtual void Load(const std::vector<std::u16string>& arguments, int32_t number);

    /// Hides the window (visible false), or shows it, hands it to its pane
    /// through SetPaneWindow when it was hidden, and loads as the reload rule
    /// says (first show: layout and load; empty request: load only when the
    /// view always reloads; otherwise load when it always reloads or the
    /// request differs from the remembered one).
    void Show(bool visible, const std::vector<std::u16string>& arguments, int32_t number);

    /// The window Create gave (kept by the table); null until then or once
    /// Qt has destroyed it.
    QWidget* Window() const;
    void SetWindow(QWidget* window);

    GCommandCallback* Commands() const;
    const TViewState& State() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
