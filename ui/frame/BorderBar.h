#pragma once

#include "ui/controls/WindowOwner.h"

#include <cstdint>
#include <memory>

class QWidget;

namespace qm
{

/// Sides of a GBorderBar that carry a 1-pixel border.
namespace side
{
inline constexpr std::uint8_t kLeft = 1;
inline constexpr std::uint8_t kRight = 2;
inline constexpr std::uint8_t kTop = 4;
inline constexpr std::uint8_t kBottom = 8;
inline constexpr std::uint8_t kAll = 15;
} // namespace side

/// A container for one child window (a pane's view) with a 1-pixel orange
/// border on the chosen sides; the child fills the rest.
class GBorderBar : public GWindowOwner<QWidget>
{
public:
    explicit GBorderBar(std::uint8_t sides);
    ~GBorderBar();

    bool Create(QWidget* parent);

    /// Takes `child` as the contained window (re-parenting it into the bar
    /// when needed) and lays it out at once. Null clears the child.
    void SetChild(QWidget* child);
    QWidget* Child() const;

    std::uint8_t Sides() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
