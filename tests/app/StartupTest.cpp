/*
 * Drives qm::RunStartup with a factory whose every step only records itself in a log, and which
 * fails the steps a test case names. Each item logs "start" when made and, when destroyed, "undo"
 * if it succeeded or "drop" if not, so the log shows both how far start-up got and that teardown
 * ran in reverse. CreateFrame hands back a pointer whose deleter logs "release frame", which
 * places the frame's release relative to the run and the undo steps. The table covers a clean run,
 * a failure at each step, an empty frame and a throwing frame.
 */
#include "app/Startup.h"

#include "app/MessageLoop.h"

#include <boost/weak_ptr.hpp>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using qm::GInitialize;
using qm::GMessageLoop;
using Log = std::vector<std::string>;

class GRecordingItem : public GInitialize::Item
{
public:
    // m_succeeded is inherited from GInitialize::Item; the name is both the log label and the key
    // the factory looks up in its failing set.
    GRecordingItem(Log& log, std::string name, bool succeed, boost::weak_ptr<GMessageLoop> loop = {})
        : m_log(log), m_name(std::move(name)), m_loop(std::move(loop))
    {
        m_log.push_back("start " + m_name);
        m_succeeded = succeed;
    }
    ~GRecordingItem() override
    {
        if (!m_succeeded)
        {
            m_log.push_back("drop " + m_name);
            return;
        }
        // The loop's registration is undone only after the loop itself went.
        m_log.push_back("undo " + m_name + (m_name == "loop" && !m_loop.expired() ? " (loop alive)" : ""));
    }

private:
    Log& m_log;
    std::string m_name;
    boost::weak_ptr<GMessageLoop> m_loop;
};

/// Records every step; fails the steps it is told to.
class GRecordingStartup : public qm::GStartupFactory
{
public:
    GRecordingStartup(Log& log, std::set<std::string> failing) : m_log(log), m_failing(std::move(failing)) {}

    GInitialize::Item* MakeOleItem() override { return Make("ole"); }
    GInitialize::Item* MakeCtrlItem() override { return Make("ctrl"); }
    GInitialize::Item* MakeWtlItem() override { return Make("wtl"); }
    GInitialize::Item* MakeWinsockItem() override { return Make("winsock"); }
    GInitialize::Item* MakeMessageLoopItem(GMessageLoop* loop) override
    {
        EXPECT_NE(loop, nullptr);
        // The loop item fails when "loop" is in the failing set, like the other items.
        return new GRecordingItem(m_log, "loop", !m_failing.count("loop"), m_loop);
    }
    void PrepareFiles() override { m_log.push_back("prepare"); }
    boost::shared_ptr<void> CreateFrame(const boost::shared_ptr<GMessageLoop>& loop,
                                        const boost::shared_ptr<GInitialize>& init) override
    {
        EXPECT_TRUE(loop);
        EXPECT_TRUE(init);
        m_loop = loop;
        if (m_failing.count("throw"))
        {
            m_log.push_back("frame throws");
            throw std::runtime_error("no frame");
        }
        if (m_failing.count("frame"))
        {
            m_log.push_back("frame failed");
            // An empty pointer stands for a frame that could not be made; no "release frame"
            // follows, since nothing was handed out.
            return {};
        }
        m_log.push_back("frame");
        Log* log = &m_log;
        // An aliasing pointer to m_frameToken: its deleter logs the release and frees nothing;
        // RunStartup drops it after "run" and before "undo loop".
        return boost::shared_ptr<void>(static_cast<void*>(&m_frameToken),
                                       [log](void*) { log->push_back("release frame"); });
    }
    void RunLoop(GMessageLoop&) override { m_log.push_back("run"); }

private:
    GInitialize::Item* Make(const std::string& name)
    {
        return new GRecordingItem(m_log, name, !m_failing.count(name));
    }

    Log& m_log;
    std::set<std::string> m_failing;
    boost::weak_ptr<GMessageLoop> m_loop;
    int m_frameToken = 0;
};

TEST(StartupTest, EveryPathEndsWithExitCodeZeroAndUndoesInReverse)
{
    struct TCase
    {
        std::set<std::string> failing;
        Log expected;
    };
    const Log undoAll = {"undo loop", "undo winsock", "undo wtl", "undo ctrl", "undo ole"};
    // Traces: with "ctrl" failing only ole had started, so its undo follows the drop; with
    // "winsock" failing start-up goes on without it and winsock has no undo; with "throw" the
    // exception does not escape RunStartup and every item is still undone.
    const TCase cases[] = {
        {{},
         {"start ole", "start ctrl", "start wtl", "start winsock", "start loop", "prepare", "frame", "run",
          "release frame", "undo loop", "undo winsock", "undo wtl", "undo ctrl", "undo ole"}},
        {{"ole"}, {"start ole", "drop ole"}},
        {{"ctrl"}, {"start ole", "start ctrl", "drop ctrl", "undo ole"}},
        {{"wtl"}, {"start ole", "start ctrl", "start wtl", "drop wtl", "undo ctrl", "undo ole"}},
        // The network library failing is not fatal.
        {{"winsock"},
         {"start ole", "start ctrl", "start wtl", "start winsock", "drop winsock", "start loop", "prepare",
          "frame", "run", "release frame", "undo loop", "undo wtl", "undo ctrl", "undo ole"}},
        {{"loop"},
         {"start ole", "start ctrl", "start wtl", "start winsock", "start loop", "drop loop", "undo winsock",
          "undo wtl", "undo ctrl", "undo ole"}},
        // A frame that cannot create its window: no loop runs.
        {{"frame"},
         {"start ole", "start ctrl", "start wtl", "start winsock", "start loop", "prepare", "frame failed",
          "undo loop", "undo winsock", "undo wtl", "undo ctrl", "undo ole"}},
        {{"throw"},
         {"start ole", "start ctrl", "start wtl", "start winsock", "start loop", "prepare", "frame throws",
          "undo loop", "undo winsock", "undo wtl", "undo ctrl", "undo ole"}},
    };
    for (const TCase& c : cases)
    {
        // The trace names the case by its failing step, or "none" for the clean run.
        SCOPED_TRACE(c.failing.empty() ? std::string("none") : *c.failing.begin());
        Log log;
        GRecordingStartup startup(log, c.failing);
        // RunStartup returns 0 on every path, the throwing frame included.
        EXPECT_EQ(qm::RunStartup(startup), 0);
        EXPECT_EQ(log, c.expected);
    }
}

} // namespace
