#pragma once

// A stand-in for the frame's whole command interface, as the widgets and
// views see it: it records what they ask of the frame instead of doing it.

#include "tests/support/RecordingCommands.h"
#include "ui/CommandCallback.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qm::test
{

/// The frame's whole command interface as the widgets and views see it:
/// posted commands, the windows handed to the panes and the other requests
/// ("full screen", "explanation show|hide[ toggle]", "update check",
/// "stop download") are recorded; the frame window is the one given.
class GRecordingCommandCallback final : public GCommandRecorder<GCommandCallback>
{
public:
    explicit GRecordingCommandCallback(QWidget* frame = nullptr) : m_frame(frame) {}

    void SetFrame(QWidget* frame)
    {
        std::lock_guard guard(m_lock);
        m_frame = frame;
    }

    int SetPaneWindow(int pane, QWidget* window) override
    {
        std::lock_guard guard(m_lock);
        m_paneWindows.emplace_back(pane, window);
        return 0;
    }
    void EnterFullScreen() override { Call("full screen"); }
    void ShowExplanation(bool show, bool toggle) override
    {
        Call(std::string("explanation ") + (show ? "show" : "hide") + (toggle ? " toggle" : ""));
    }
    QWidget* GetFrameWindow() override
    {
        std::lock_guard guard(m_lock);
        return m_frame;
    }
    void StartUpdateCheck() override { Call("update check"); }
    void StopDownload() override { Call("stop download"); }

    /// The requests other than posted commands and pane windows, in order.
    std::vector<std::string> Calls() const
    {
        std::lock_guard guard(m_lock);
        return m_calls;
    }
    /// How often the request was made.
    size_t CallCount(const std::string& what) const
    {
        std::lock_guard guard(m_lock);
        return static_cast<size_t>(std::count(m_calls.begin(), m_calls.end(), what));
    }
    /// (pane, window) of every SetPaneWindow, in order.
    std::vector<std::pair<int, QWidget*>> PaneWindows() const
    {
        std::lock_guard guard(m_lock);
        return m_paneWindows;
    }
    void Clear() override
    {
        GCommandRecorder::Clear();
        std::lock_guard guard(m_lock);
        m_calls.clear();
        m_paneWindows.clear();
    }

private:
    void Call(std::string what)
    {
        std::lock_guard guard(m_lock);
        m_calls.push_back(std::move(what));
    }

    QWidget* m_frame;
    std::vector<std::string> m_calls;
    std::vector<std::pair<int, QWidget*>> m_paneWindows;
};

} // namespace qm::test
