// The player installation dialog on the offscreen platform: its texts and
// controls, the progress of a download from a loopback server shown while
// the worker thread receives it, cancelling, and the message of each result.

#include "ui/dialogs/FlashInstallDialog.h"

#include "platform/Text.h"
#include "storage/StorageLayout.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LoopbackMaintenance.h"
#include "tests/support/SigningKey.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WidgetTestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace
{

using namespace qm;
using maint::EFlashInstallResult;
using qm::test::GHttpTestServer;
using qm::test::TResponse;

// Server path of the installer; its signature is served at the same path with ".sig" appended.
constexpr char kInstallerPath[] = "/flash/rivgame/install_flash_player_ax.exe";

// One call of the showMessage seam, recorded instead of showing a box.
struct TMessage
{
    QWidget* parent;
    std::u16string caption;
    std::u16string text;
};

/// What the dialog showed while it ran.
struct TSeen
{
    std::set<QString> texts;
    std::set<int> values;
    // The download-time fields start at the opposite of what the tests expect, so only a sample
    // taken during the download can make them pass.
    bool okEnabledWhileDownloading = true;
    QString cancelTextWhileDownloading;
    bool progressShown = false;
    bool stayedOpenAfterCancel = false;
};

class FlashInstallDialogTest : public qm::test::GWidgetTest
{
protected:
    qm::test::GTempFolder m_root;
    GHttpTestServer m_server;
    qm::test::GSigningKey m_publisher;
    std::vector<std::u16string> m_launched; // the launch runs on the window thread
    // Returned by the launch seam, so a case can simulate an installer that fails to start.
    bool m_launchResult = true;
    std::vector<TMessage> m_messages;
    QWidget m_parent;

    // Downloads land under the temporary folder; TearDown restores the default root.
    void SetUp() override { storage::SetRootFolderForTest(m_root.Path16()); }
    void TearDown() override { storage::SetRootFolderForTest(std::nullopt); }

    std::string Target() const { return m_root.Path() + "config/update/install_flash_player_ax.exe"; }

    /// Serves the installer with the publisher's signature of its body beside it.
    void ServeInstaller(TResponse response)
    {
        // The signature is computed over the very body that is served, with the publisher's key
        // that the install seam trusts.
        m_server.Serve(std::string(kInstallerPath) + ".sig", TResponse::Ok(m_publisher.Sign(response.body)));
        m_server.Serve(kInstallerPath, std::move(response));
    }

    // Wires the install seam to the loopback server and the publisher's key, records each launch
    // instead of running it, and records each message instead of showing it.
    TFlashInstallSeams Seams(std::function<void(GFlashInstallDialog&)> run)
    {
        TFlashInstallSeams seams;
        seams.install = test::LoopbackMaintenance(m_server, m_publisher,
                                                  [this](const std::u16string& path)
                                                  {
                                                      m_launched.push_back(path);
                                                      return m_launchResult;
                                                  });
        seams.runDialog = std::move(run);
        seams.showMessage = [this](QWidget* parent, const std::u16string& caption, const std::u16string& text)
        {
            m_messages.push_back({parent, caption, text});
        };
        return seams;
    }

    /// Runs the dialog modally: presses OK at once, samples what it shows
    /// every 10 ms and, when cancelAt says so, cancels the way given.
    static std::function<void(GFlashInstallDialog&)>
    PressOk(TSeen& seen, std::function<bool(GFlashInstallDialog&)> cancelAt = {},
            std::function<void(GFlashInstallDialog&)> cancel = {})
    {
        // seen is captured by reference, so it must outlive the dialog run; the tests keep it as a
        // local around RunFlashInstall.
        return [&seen, cancelAt, cancel](GFlashInstallDialog& dialog)
        {
            QTimer sampler;
            bool cancelled = false;
            QObject::connect(&sampler, &QTimer::timeout,
                             [&]
                             {
                                 // Samples are skipped when the dialog is hidden, before it shows
                                 // and after it closes.
                                 if (!dialog.isVisible())
                                     return;
                                 seen.texts.insert(dialog.Text().text());
                                 seen.values.insert(dialog.Progress().value());
                                 // The button and progress state is recorded only while the
                                 // download is running.
                                 if (dialog.IsTicking())
                                 {
                                     seen.okEnabledWhileDownloading = dialog.OkButton().isEnabled();
                                     seen.cancelTextWhileDownloading = dialog.CancelButton().text();
                                     seen.progressShown = dialog.Progress().isVisible();
                                 }
                                 // Cancels at most once, the first time cancelAt returns true.
                                 if (!cancelled && cancelAt && cancelAt(dialog))
                                 {
                                     cancelled = true;
                                     cancel(dialog);
                                     seen.stayedOpenAfterCancel = dialog.isVisible();
                                 }
                             });
            sampler.start(10);
            // A zero timer clicks OK only once exec() has started the dialog's event loop.
            QTimer::singleShot(0, &dialog.OkButton(), &QPushButton::click);
            // A watchdog, so a dialog that never ends fails instead of hanging.
            QTimer::singleShot(30'000, &dialog, [&dialog] { dialog.done(99); });
            // exec() blocks here; the sampler and both timers run inside its loop.
            dialog.exec();
        };
    }
};

TEST_F(FlashInstallDialogTest, AsksFirstWithTheTextsAndControlsOfTheDialog)
{
    GFlashInstallDialog dialog(&m_parent);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quillmoor"));
    EXPECT_EQ(dialog.Text().text(), QStringLiteral("您的电脑未安装Flash播放器，是否下载安装?"));
    EXPECT_TRUE(dialog.Text().alignment() & Qt::AlignHCenter);
    EXPECT_EQ(dialog.OkButton().text(), QStringLiteral("确定"));
    EXPECT_EQ(dialog.CancelButton().text(), QStringLiteral("取消"));
    EXPECT_TRUE(dialog.OkButton().isEnabled());
    EXPECT_TRUE(dialog.CancelButton().isEnabled());
    EXPECT_TRUE(dialog.Progress().isHidden());
    EXPECT_EQ(dialog.Progress().minimum(), 0);
    EXPECT_EQ(dialog.Progress().maximum(), 100);
    EXPECT_FALSE(dialog.IsTicking());
    EXPECT_EQ(dialog.font().pointSize(), 9);
    EXPECT_EQ(dialog.font().families().value(0), QStringLiteral("SimSun"));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.parentWidget(), &m_parent);
    // The layout of 186 x 53 dialog units: text on top, the bar below it,
    // the two buttons side by side at the bottom, all inside the dialog.
    const QRect inside(QPoint(0, 0), dialog.size());
    // A wide, flat dialog: more than three times as wide as it is tall.
    EXPECT_GT(dialog.width(), dialog.height() * 3);
    for (QWidget* control :
         {static_cast<QWidget*>(&dialog.Text()), static_cast<QWidget*>(&dialog.Progress()),
          static_cast<QWidget*>(&dialog.OkButton()), static_cast<QWidget*>(&dialog.CancelButton())})
        EXPECT_TRUE(inside.contains(control->geometry())) << control->objectName().toStdString();
    EXPECT_LT(dialog.Text().geometry().bottom(), dialog.Progress().geometry().top());
    EXPECT_LT(dialog.Progress().geometry().bottom(), dialog.OkButton().geometry().top());
    EXPECT_EQ(dialog.OkButton().geometry().top(), dialog.CancelButton().geometry().top());
    EXPECT_LT(dialog.OkButton().geometry().right(), dialog.CancelButton().geometry().left());
}

TEST_F(FlashInstallDialogTest, CancelBeforeStartingClosesWithTheCancelMessage)
{
    const std::pair<const char*, std::function<void(GFlashInstallDialog&)>> ways[] = {
        {"button", [](GFlashInstallDialog& d) { d.CancelButton().click(); }},
        {"close box", [](GFlashInstallDialog& d) { d.close(); }},
        {"Esc",
         [](GFlashInstallDialog& d)
         {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &escape);
         }},
    };
    for (const auto& [name, cancel] : ways)
    {
        SCOPED_TRACE(name);
        m_messages.clear();
        // Copied into a named value so the lambda below can capture it by value.
        auto how = cancel;
        const EFlashInstallResult result = RunFlashInstall(
            &m_parent, Seams(
                           [how](GFlashInstallDialog& dialog)
                           {
                               // The cancel runs after exec() has started; called directly it
                               // would act on a dialog that is not running yet.
                               QTimer::singleShot(0, &dialog, [&dialog, how] { how(dialog); });
                               dialog.exec();
                           }));
        EXPECT_EQ(result, EFlashInstallResult::kCancelled);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].parent, &m_parent);
        EXPECT_EQ(m_messages[0].caption, u"Flash下载");
        EXPECT_EQ(m_messages[0].text, u"用户取消下载Flash播放器!");
    }
    // Cancelling before OK means the server never saw a request and nothing was launched.
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_TRUE(m_launched.empty());
}

TEST_F(FlashInstallDialogTest, ShowsTheProgressWhileDownloadingAndStartsTheInstaller)
{
    const std::string body = GHttpTestServer::Pattern(200'000);
    // Served in pieces over time, so the 10 ms sampler can catch progress values between 0 and
    // 100.
    ServeInstaller(TResponse::Trickle(body, 4'000, 10));
    TSeen seen;
    EXPECT_EQ(RunFlashInstall(&m_parent, Seams(PressOk(seen))), EFlashInstallResult::kStarted);
    EXPECT_TRUE(m_messages.empty());
    // The launch seam receives the download target as UTF-16, once.
    EXPECT_EQ(m_launched, std::vector<std::u16string>{Utf8ToUtf16(Target())});
    EXPECT_TRUE(m_root.Read("config/update/install_flash_player_ax.exe") == body);

    EXPECT_FALSE(seen.okEnabledWhileDownloading);
    EXPECT_EQ(seen.cancelTextWhileDownloading, QStringLiteral("取消下载"));
    EXPECT_TRUE(seen.progressShown);
    // Texts of the form "当前下载进度 37.50%", at least one between the ends.
    const QRegularExpression form(QStringLiteral("^当前下载进度 (\\d+\\.\\d\\d)%$"));
    int between = 0;
    for (const QString& text : seen.texts)
    {
        // The first question is also sampled, before OK is handled; it is not a progress text.
        if (text == QStringLiteral("您的电脑未安装Flash播放器，是否下载安装?"))
            continue;
        const auto match = form.match(text);
        ASSERT_TRUE(match.hasMatch()) << text.toStdString();
        const double percent = match.captured(1).toDouble();
        EXPECT_LE(percent, 100.0);
        if (percent > 0.0 && percent < 100.0)
            ++between;
    }
    EXPECT_GT(between, 0);
    // The progress bar itself also showed a value strictly between the ends.
    EXPECT_TRUE(std::any_of(seen.values.begin(), seen.values.end(), [](int v) { return v > 0 && v < 100; }));
}

TEST_F(FlashInstallDialogTest, FailuresEndWithTheirMessages)
{
    struct TCase
    {
        const char* name;
        TResponse response;
        bool launchResult;
        EFlashInstallResult result;
        std::u16string message;
        bool launched;
    };
    const TCase cases[] = {
        {"404", TResponse::NotFound(), true, EFlashInstallResult::kDownloadFailed,
         u"网络存在异常，导致下载失败，\r\n请检查网络或稍后重试!", false},
        {"installer does not start", TResponse::Ok("#!/bin/sh\n"), false, EFlashInstallResult::kLaunchFailed,
         u"安装Flash播放器失败，\r\n请稍后重试!", true},
        {"installer without a valid signature", TResponse::Ok("#!/bin/sh\n"), true,
         EFlashInstallResult::kLaunchFailed, u"安装Flash播放器失败，\r\n请稍后重试!", false},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        m_launched.clear();
        m_launchResult = c.launchResult;
        ServeInstaller(c.response);
        // This holds for the 404 case as well as for the invalid-signature case; with a 404 the
        // body never arrives, so the replaced signature is never checked.
        if (!c.launched && c.launchResult)
        {
            // Signed by someone else: deleted, never started.
            qm::test::GSigningKey stranger;
            m_server.Serve(std::string(kInstallerPath) + ".sig",
                           TResponse::Ok(stranger.Sign(c.response.body)));
        }
        TSeen seen;
        EXPECT_EQ(RunFlashInstall(&m_parent, Seams(PressOk(seen))), c.result);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].caption, u"Flash下载");
        EXPECT_EQ(m_messages[0].text, c.message);
        // The installer that does not start is still launched once; the one with a wrong signature
        // is never launched.
        EXPECT_EQ(m_launched.size(), c.launched ? 1u : 0u);
    }
}

TEST_F(FlashInstallDialogTest, UpdateFolderThatCannotBeMadeEndsAtOnceWithTheNetworkMessage)
{
    // A file named config stands where the update folder's parent must go, so the folder cannot be
    // made.
    m_root.Write("config", "not a folder");
    TSeen seen;
    EXPECT_EQ(RunFlashInstall(&m_parent, Seams(PressOk(seen))), EFlashInstallResult::kDownloadFailed);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, u"网络存在异常，导致下载失败，\r\n请检查网络或稍后重试!");
    // The download fails before any request is sent.
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(FlashInstallDialogTest, CancelDuringTheDownloadWaitsForItsEndThenShowsTheCancelMessage)
{
    const std::pair<const char*, std::function<void(GFlashInstallDialog&)>> ways[] = {
        {"button", [](GFlashInstallDialog& d) { d.CancelButton().click(); }},
        {"close box", [](GFlashInstallDialog& d) { d.close(); }},
    };
    for (const auto& [name, cancel] : ways)
    {
        SCOPED_TRACE(name);
        m_messages.clear();
        // 5 000 of 100 000 bytes, then silence: only the cancel ends it.
        ServeInstaller(TResponse::Stall(GHttpTestServer::Pattern(100'000), 5'000));
        TSeen seen;
        // Cancels only once some bytes have arrived, so the cancel falls inside the stalled
        // download.
        const auto started = [](GFlashInstallDialog& d) { return d.Progress().value() > 0; };
        EXPECT_EQ(RunFlashInstall(&m_parent, Seams(PressOk(seen, started, cancel))),
                  EFlashInstallResult::kCancelled);
        // The dialog was still visible right after the cancel, which shows that it waits for the
        // download to end.
        EXPECT_TRUE(seen.stayedOpenAfterCancel);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].text, u"用户取消下载Flash播放器!");
        EXPECT_TRUE(m_launched.empty());
        // A cancelled download leaves no file at the target path.
        EXPECT_FALSE(std::filesystem::exists(Target()));
    }
}

TEST_F(FlashInstallDialogTest, DialogClosedFromOutsideDuringTheDownloadCountsAsCancelled)
{
    ServeInstaller(TResponse::Stall(GHttpTestServer::Pattern(100'000), 5'000));
    TSeen seen;
    const auto started = [](GFlashInstallDialog& d) { return d.Progress().value() > 0; };
    // done() closes the dialog without going through its cancel button or close box.
    const auto closeFromOutside = [](GFlashInstallDialog& d) { d.done(0); };
    EXPECT_EQ(RunFlashInstall(&m_parent, Seams(PressOk(seen, started, closeFromOutside))),
              EFlashInstallResult::kCancelled);
    EXPECT_TRUE(m_launched.empty());
    EXPECT_FALSE(std::filesystem::exists(Target())); // the download was stopped with the dialog
}

} // namespace
