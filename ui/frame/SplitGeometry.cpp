#include "ui/frame/SplitGeometry.h"

#include <algorithm>

namespace qm
{

GSplitGeometry::GSplitGeometry(bool startAligned, bool fixed) : m_startAligned(startAligned), m_fixed(fixed)
{
}

int GSplitGeometry::MaxPosition() const
{
    return std::max(0, m_clientSize - kBarEdge - BarWidth());
}

int GSplitGeometry::MiddlePosition() const
{
    return std::max(0, (m_clientSize - kBarEdge - BarWidth()) / 2);
}

int GSplitGeometry::ClosedPosition() const
{
    return m_startAligned ? 0 : MaxPosition();
}

int GSplitGeometry::OpenPosition() const
{
    const int open = m_startAligned ? kSidePaneWidth : MaxPosition() - kSidePaneWidth;
    return std::clamp(open, kMinPaneSize, MaxPosition());
}

bool GSplitGeometry::SetPosition(int position)
{
    if (position == -1)
    {
        position = MiddlePosition();
    }
    position = std::clamp(position, kMinPaneSize, MaxPosition());
    const bool changed = position != m_position;
    m_position = position;
    if (!m_startAligned)
    {
        m_distanceFromEnd = m_clientSize - kBarEdge - BarWidth() - position;
    }
    return changed;
}

void GSplitGeometry::Resize(int clientSize)
{
    m_clientSize = std::max(0, clientSize);
    if (m_position < 0 || m_startAligned)
    {
        // A start-aligned bar keeps its position even while the window is
        // too small for it, so the first pane gets its width back later.
        return;
    }
    // The side pane keeps its width: the distance from the end stays as the
    // user or the owner last set it, even across a squeeze.
    const int total = m_clientSize - kBarEdge - BarWidth();
    if (total > 0)
    {
        m_position = std::clamp(total - m_distanceFromEnd, kMinPaneSize, MaxPosition());
    }
}

void GSplitGeometry::EnsurePosition()
{
    if (m_position < 0)
    {
        SetPosition(-1);
    }
}

bool GSplitGeometry::ToggleSidePane()
{
    return SetPosition(m_position == ClosedPosition() ? OpenPosition() : ClosedPosition());
}

int GSplitGeometry::FirstPaneEnd() const
{
    return std::min(BarStart(), m_clientSize);
}

int GSplitGeometry::SecondPaneStart() const
{
    return std::min(BarEnd(), m_clientSize);
}

int GSplitGeometry::GripTop(int barTop, int barBottom, int gripHeight)
{
    return (barTop + barBottom - gripHeight) / 2;
}

bool GSplitGeometry::IsInGripBand(int y, int barTop, int barBottom, int gripHeight)
{
    const int top = GripTop(barTop, barBottom, gripHeight);
    return y >= top && y <= top + gripHeight;
}

bool GSplitGeometry::ShowsCloseGrip() const
{
    return m_startAligned ? m_position != 0 : m_position == MaxPosition();
}

} // namespace qm
