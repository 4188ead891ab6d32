#pragma once

namespace qm
{

/// The positions of one splitter along its axis (x for a vertical bar, y for a
/// horizontal one), without any window: clamping, alignment on resize, the
/// open and closed positions of the side pane and the remembered position.
class GSplitGeometry
{
public:
    static constexpr int kInteractiveBarWidth = 10;
    static constexpr int kBarEdge = 0;
    static constexpr int kMinPaneSize = 0;
    static constexpr int kSidePaneWidth = 170;

    GSplitGeometry(bool startAligned, bool fixed);

    bool IsStartAligned() const { return m_startAligned; }
    bool IsInteractive() const { return !m_fixed; }
    int BarWidth() const { return m_fixed ? 0 : kInteractiveBarWidth; }

    /// Client size along the axis.
    int ClientSize() const { return m_clientSize; }
    /// Offset of the bar from the start; -1 until set.
    int Position() const { return m_position; }
    bool IsPositionSet() const { return m_position >= 0; }

    /// client size - bar edge - bar width, never below 0.
    int MaxPosition() const;
    /// (client size - bar edge - bar width) / 2, never below 0.
    int MiddlePosition() const;
    /// 0 (start aligned) or the maximum (end aligned).
    int ClosedPosition() const;
    /// 170 (start aligned) or maximum - 170 (end aligned), clamped.
    int OpenPosition() const;

    /// Sets the position: -1 means the middle; clamped to 0 .. maximum. An
    /// end-aligned splitter also keeps the distance from the end. True when
    /// the position changed.
    bool SetPosition(int position);

    /// A new client size without laying out: an end-aligned splitter keeps
    /// its distance from the end (clamped), a start-aligned one its position
    /// (even beyond the maximum; the panes are cut at the client end).
    void Resize(int clientSize);

    /// Sets the middle when the position was never set.
    void EnsurePosition();

    /// A click on the grip: the open position when closed, else the closed one.
    bool ToggleSidePane();

    /// Remembered position (0 initially), used around full-screen mode.
    void Remember() { m_remembered = m_position < 0 ? 0 : m_position; }
    int Remembered() const { return m_remembered; }

    /// Spans along the axis as [start, end), cut at the client size.
    int FirstPaneEnd() const;    ///< first pane: [0, position)
    int SecondPaneStart() const; ///< second pane: [position + bar, client size)
    int BarStart() const { return Position() < 0 ? 0 : Position(); }
    int BarEnd() const { return BarStart() + kBarEdge + BarWidth(); }

    /// Grip band across the bar: [top, top + gripHeight], top = (barTop +
    /// barBottom - gripHeight) / 2, both ends included.
    static int GripTop(int barTop, int barBottom, int gripHeight);
    static bool IsInGripBand(int y, int barTop, int barBottom, int gripHeight);

    /// True when the "close" grip picture applies: a start-aligned bar not at
    /// 0, or an end-aligned bar at the maximum.
    bool ShowsCloseGrip() const;

private:
    bool m_startAligned;
    bool m_fixed;
    int m_clientSize = 0;
    int m_position = -1;
    int m_distanceFromEnd = 0;
    int m_remembered = 0;
};

} // namespace qm
