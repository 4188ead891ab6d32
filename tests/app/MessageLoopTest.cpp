/*
 * Checks GMessageLoop's filter chain and its Run method. GRecordingFilter appends its name to a
 * log shared by the filters for each key press it is offered and, when told to, consumes it, so
 * the log shows which filters were asked and in what order. Run returns -1 while no application
 * object exists, so the last test makes one and drives real events through a widget.
 */
#include "app/MessageLoop.h"

#include "tests/support/FrameTestSupport.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using qm::GMessageLoop;

class GRecordingFilter : public qm::GMessageFilter
{
public:
    GRecordingFilter(std::vector<std::string>& log, std::string name, bool consume)
        : m_log(log), m_name(std::move(name)), m_consume(consume)
    {
    }
    // Only key presses are logged or consumed; every other event passes with false, so other
    // events Run dispatches leave no trace in the log.
    bool PreTranslateMessage(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
        {
            m_log.push_back(m_name);
        }
        return m_consume && event->type() == QEvent::KeyPress;
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    bool m_consume;
};

TEST(MessageLoopTest, WithoutAnApplicationTheLoopDoesNotRun)
{
    // Runs before any test of this file makes the application object.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    GMessageLoop loop;
    EXPECT_EQ(loop.Run(), -1);
}

TEST(MessageLoopTest, FiltersAreAskedNewestFirstUntilOneConsumes)
{
    std::vector<std::string> log;
    GRecordingFilter first(log, "first", false);
    GRecordingFilter second(log, "second", true);
    GRecordingFilter third(log, "third", false);
    GMessageLoop loop;
    // The null entry goes in first; the expected logs never name it, and the calls below succeed
    // with it in the chain.
    loop.AddMessageFilter(nullptr);
    loop.AddMessageFilter(&first);
    loop.AddMessageFilter(&second);
    loop.AddMessageFilter(&third);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // Newest first: third is asked and passes, second consumes, so first is never asked and the
    // result is true.
    EXPECT_TRUE(loop.PreTranslateMessage(nullptr, &key));
    EXPECT_EQ(log, (std::vector<std::string>{"third", "second"}));

    log.clear();
    EXPECT_TRUE(loop.RemoveMessageFilter(&second));
    // A second removal of the same filter finds nothing and reports false.
    EXPECT_FALSE(loop.RemoveMessageFilter(&second));
    // With second gone no filter consumes: third, then first, are asked and the key is not taken.
    EXPECT_FALSE(loop.PreTranslateMessage(nullptr, &key));
    EXPECT_EQ(log, (std::vector<std::string>{"third", "first"}));
}

TEST(MessageLoopTest, RunOffersTheApplicationsEventsToTheFiltersUntilQuit)
{
    qm::test::FrameApplication();
    std::vector<std::string> log;
    GRecordingFilter filter(log, "filter", false);
    GMessageLoop loop;
    loop.AddMessageFilter(&filter);
    QWidget widget;
    widget.show();
    // 50 ms into Run a key press is posted to the widget; 50 ms later exit(0) ends the loop, and
    // Run returns that code.
    QTimer::singleShot(50,
                       [&widget]
                       {
                           auto* key = new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
                           QCoreApplication::postEvent(&widget, key);
                           QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
                       });
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_EQ(log, std::vector<std::string>{"filter"});
    // Outside Run the filter is no longer installed.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &key);
    EXPECT_EQ(log.size(), 1u);
}

} // namespace
