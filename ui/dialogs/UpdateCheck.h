#pragma once

class QWidget;

namespace qm
{

/// The once-per-run check for a newer version of the program, run on its own
/// worker thread. The frame starts it right after its window exists.
class GUpdateCheck
{
public:
    virtual ~GUpdateCheck() = default;
    /// Waits for a check that still runs, then starts one with `owner` as the
    /// owner of its questions.
    virtual void Start(QWidget* owner) = 0;
};

} // namespace qm
