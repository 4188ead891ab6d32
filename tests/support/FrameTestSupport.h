/*
 * GRecordingGroups stands in for the frame's group and view tables. It writes every request into a
 * TGroupLog that the test owns. The test steers the answers by setting flags in that log, such as
 * downloadRunning and failCreateViews, and afterwards reads what was asked from the same log. The
 * log is held by reference, so it must outlive the recorder. FrameApplication builds the one
 * QApplication on its first call and returns that same object on later calls.
 */
#pragma once

// Helpers for the frame tests: the application object, a group and view
// table that records what the frame asks of it, and waiting for posted events.

#include "tests/support/EventWait.h"
#include "ui/groups/FrameGroups.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qm::test
{

inline QApplication& FrameApplication()
{
    // The application is made once and never deleted, so it lasts for the whole test process. argc
    // and argv are static because QApplication keeps references to them.
    static QApplication* app = []
    {
        // If no platform is chosen, the offscreen one is used so the tests need no display; a
        // value that is already set is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        static int argc = 1;
        static char name[] = "quillmoor_frame_test";
        static char* argv[] = {name, nullptr};
        auto* application = new QApplication(argc, argv);
        // Closing the last window must not quit, because later tests reuse the same application.
        QApplication::setQuitOnLastWindowClosed(false);
        return application;
    }();
    return *app;
}

/// Handles everything posted so far.
inline void Drain()
{
    // Several passes let events posted while earlier ones were handled run as well.
    for (int i = 0; i < 5; ++i)
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

/// One group shown by the frame.
struct TShownGroup
{
    int command = 0;
    std::vector<std::u16string> arguments;
    int32_t number = 0;
    // The id of the calling thread, which a test can compare with the window thread's id.
    std::thread::id thread;
};

/// What the frame asked of its tables.
struct TGroupLog
{
    std::vector<TShownGroup> shown;
    int createViews = 0;
    int stopDownload = 0;
    std::vector<bool> fullScreen;
    bool downloadRunning = false;
    bool failCreateViews = false;
    bool explanation = false;
    QWidget* panes[3] = {nullptr, nullptr, nullptr};
    std::thread::id stopThread;
};

class GRecordingGroups : public GFrameGroups
{
public:
    explicit GRecordingGroups(TGroupLog& log) : m_log(log) {}

    bool CreateViews(QWidget* left, QWidget* main, QWidget* side) override
    {
        ++m_log.createViews;
        m_log.panes[0] = left;
        m_log.panes[1] = main;
        m_log.panes[2] = side;
        return !m_log.failCreateViews;
    }
    void ShowGroup(int command, const std::vector<std::u16string>& arguments, int32_t number) override
    {
        m_log.shown.push_back({command, arguments, number, std::this_thread::get_id()});
    }
    bool IsDownloadRunning() override { return m_log.downloadRunning; }
    void StopDownload() override
    {
        ++m_log.stopDownload;
        m_log.stopThread = std::this_thread::get_id();
    }
    bool SetExplanation(bool show, bool toggle) override
    {
        // toggle flips the stored state and ignores show; the state after the call is returned.
        m_log.explanation = toggle ? !m_log.explanation : show;
        return m_log.explanation;
    }
    void SetFullScreen(bool fullScreen) override
    {
        m_log.fullScreen.push_back(fullScreen);
        // Going full screen also hides the explanation in the log.
        if (fullScreen)
        {
            m_log.explanation = false;
        }
    }
    bool FocusGame() override { return false; }

private:
    TGroupLog& m_log;
};

} // namespace qm::test
