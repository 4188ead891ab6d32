#pragma once

#include "app/Initialize.h"

#include <boost/shared_ptr.hpp>

namespace qm
{

class GMessageLoop;

/// What start-up creates, step by step. The program's own factory makes the
/// real items and the main frame; tests substitute their own.
class GStartupFactory
{
public:
    virtual ~GStartupFactory() = default;

    virtual GInitialize::Item* MakeOleItem() = 0;
    virtual GInitialize::Item* MakeCtrlItem() = 0;
    virtual GInitialize::Item* MakeWtlItem() = 0;
    virtual GInitialize::Item* MakeWinsockItem() = 0;
    virtual GInitialize::Item* MakeMessageLoopItem(GMessageLoop* loop) = 0;

    /// Puts the user's files in place before any window exists.
    virtual void PrepareFiles() = 0;

    /// Makes the main frame and creates its window. Returns the frame's
    /// handle when the window exists; null otherwise (the frame is then
    /// already released).
    virtual boost::shared_ptr<void> CreateFrame(const boost::shared_ptr<GMessageLoop>& loop,
                                                const boost::shared_ptr<GInitialize>& init) = 0;

    /// Runs the loop until the frame asks to quit.
    virtual void RunLoop(GMessageLoop& loop) = 0;
};

/// The entry sequence: start-up items in their fixed order, the message loop,
/// the frame, the loop run, and teardown in reverse order. Always returns 0.
int RunStartup(GStartupFactory& factory);

/// The program's own factory: real start-up items and the main frame.
class GProgramStartup : public GStartupFactory
{
public:
    GInitialize::Item* MakeOleItem() override;
    GInitialize::Item* MakeCtrlItem() override;
    GInitialize::Item* MakeWtlItem() override;
    GInitialize::Item* MakeWinsockItem() override;
    GInitialize::Item* MakeMessageLoopItem(GMessageLoop* loop) override;
    void PrepareFiles() override;
    boost::shared_ptr<void> CreateFrame(const boost::shared_ptr<GMessageLoop>& loop,
                                        const boost::shared_ptr<GInitialize>& init) override;
    void RunLoop(GMessageLoop& loop) override;
};

} // namespace qm
