// The player installation without its window: the download into the update
// folder from a loopback server, the progress, the result codes, cancelling
// and the launch of the installer through a recording launcher.

#include "maint/FlashInstall.h"

#include "platform/Text.h"
#include "storage/StorageLayout.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LoopbackMaintenance.h"
#include "tests/support/SigningKey.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>

namespace
{

using namespace qm;
using namespace qm::maint;
using qm::test::GHttpTestServer;
using qm::test::GSigningKey;
using qm::test::GTempFolder;
using qm::test::TResponse;

// The signature is served beside the installer under the same name plus ".sig".
constexpr char kInstallerPath[] = "/flash/rivgame/install_flash_player_ax.exe";
constexpr char kSignaturePath[] = "/flash/rivgame/install_flash_player_ax.exe.sig";

// The fixture holds a temporary storage root, a loopback server, a test publisher key and a
// launcher that only records the path it was given.
class FlashInstallTest : public ::testing::Test
{
protected:
    GTempFolder m_root;
    GHttpTestServer m_server;
    GSigningKey m_publisher;
    // The launcher lambda and Launched() touch m_launched only under this mutex.
    std::mutex m_launchMutex;
    std::vector<std::u16string> m_launched;
    // This is what the recording launcher reports. Setting it to false stands for an installer
    // that cannot be started.
    bool m_launchResult = true;

    void SetUp() override { storage::SetRootFolderForTest(m_root.Path16()); }
    void TearDown() override { storage::SetRootFolderForTest(std::nullopt); }

    // The sources point at the loopback server and the test publisher's key. The launch goes
    // through the recording lambda instead of starting a process.
    TMaintenanceSource Seams()
    {
        return test::LoopbackMaintenance(m_server, m_publisher,
                                         [this](const std::u16string& path)
                                         {
                                             std::lock_guard guard(m_launchMutex);
                                             m_launched.push_back(path);
                                             return m_launchResult;
                                         });
    }

    /// Serves the installer with the publisher's signature of its body beside it.
    void ServeInstaller(TResponse response)
    {
        // The signature covers exactly the bytes of response.body, so any change to the served
        // bytes after signing fails verification.
        m_server.Serve(kSignaturePath, TResponse::Ok(m_publisher.Sign(response.body)));
        m_server.Serve(kInstallerPath, std::move(response));
    }

    std::vector<std::u16string> Launched()
    {
        std::lock_guard guard(m_launchMutex);
        return m_launched;
    }

    // Target is where the download is expected to land: the update folder under the temporary
    // root.
    std::string Target() const { return m_root.Path() + "config/update/install_flash_player_ax.exe"; }

    /// Ticks like the dialog's timer until the installation has ended.
    static std::optional<EFlashInstallResult> TickUntilEnd(GFlashInstall& install,
                                                           std::vector<double>* percents = nullptr)
    {
        // After 30 s without a result this returns nullopt, which then fails the caller's
        // comparison with the expected result.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end)
        {
            // The percent is sampled before each tick, so the last sample is taken on the tick
            // that returns the result.
            if (percents != nullptr)
                percents->push_back(install.Percent());
            if (auto result = install.Tick())
                return result;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
};

TEST_F(FlashInstallTest, ArrivedInstallerIsStartedFromTheUpdateFolder)
{
    const std::string body = GHttpTestServer::Pattern(150'000);
    struct TCase
    {
        const char* name;
        TResponse response;
    };
    const TCase cases[] = {
        {"announced size", TResponse::Ok(body)},
        {"slow trickle", TResponse::Trickle(body, 10'000, 5)},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cases share the fixture, so the record of the previous launch is dropped first.
        m_launched.clear();
        ServeInstaller(c.response);
        GFlashInstall install(Seams());
        EXPECT_FALSE(install.IsDownloading());
        // Tick before StartDownload reports nothing, which separates "not started" from a failure.
        EXPECT_EQ(install.Tick(), std::nullopt); // nothing started yet
        ASSERT_TRUE(install.StartDownload());
        EXPECT_TRUE(install.IsDownloading());
        EXPECT_EQ(TickUntilEnd(install), EFlashInstallResult::kStarted);
        EXPECT_DOUBLE_EQ(install.Percent(), 100.0);
        EXPECT_EQ(Launched(), std::vector<std::u16string>{Utf8ToUtf16(Target())});
        // Using EXPECT_TRUE with == keeps a mismatch from printing both 150 000-byte strings.
        EXPECT_TRUE(m_root.Read("config/update/install_flash_player_ax.exe") == body);
        // The result is given again, without a second launch.
        EXPECT_EQ(install.Tick(), EFlashInstallResult::kStarted);
        EXPECT_EQ(Launched().size(), 1u);
    }
    // The signature is fetched once the installer has arrived.
    const auto requests = m_server.Requests();
    // The last two requests must be the installer and then its signature, so the signature is
    // fetched only after the installer has arrived.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[requests.size() - 2].path, kInstallerPath);
    EXPECT_EQ(requests.back().path, kSignaturePath);
}

TEST_F(FlashInstallTest, ProgressRisesWhileTheInstallerArrives)
{
    // 100 000 bytes arrive in pieces, so several ticks fall inside the transfer. The percents must
    // never fall and must include at least one value strictly between 0 and 100.
    ServeInstaller(TResponse::Trickle(GHttpTestServer::Pattern(100'000), 5'000, 20));
    GFlashInstall install(Seams());
    ASSERT_TRUE(install.StartDownload());
    std::vector<double> percents;
    EXPECT_EQ(TickUntilEnd(install, &percents), EFlashInstallResult::kStarted);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), [](double p) { return p > 0.0 && p < 100.0; }));
}

TEST_F(FlashInstallTest, FailedDownloadStartsNothingAndLeavesNoFile)
{
    const std::string body = GHttpTestServer::Pattern(20'000);
    struct TCase
    {
        const char* name;
        TResponse response;
    };
    // Each response ends as kDownloadFailed with no launch and no file at Target: a 404, a
    // cut-short body, an empty body, and a chunked body with no announced size.
    const TCase cases[] = {
        {"404", TResponse::NotFound()},
        {"cut short", TResponse::Short(40'000, body)},
        {"empty", TResponse::ZeroLength()},
        {"no size (chunked)", TResponse::Chunked(body)},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ServeInstaller(c.response);
        GFlashInstall install(Seams());
        ASSERT_TRUE(install.StartDownload());
        EXPECT_EQ(TickUntilEnd(install), EFlashInstallResult::kDownloadFailed);
        EXPECT_TRUE(Launched().empty());
        EXPECT_FALSE(std::filesystem::exists(Target()));
    }
}

TEST_F(FlashInstallTest, UnreachableServerIsADownloadFailure)
{
    // The closed port refuses the connection, and that counts as a download failure like any bad
    // response.
    qm::test::GClosedPort closed;
    TMaintenanceSource seams = Seams();
    seams.maintenanceAddress = [&closed](std::u16string_view name) {
        return u"http://127.0.0.1:" + Utf8ToUtf16(std::to_string(closed.Port())) + u"/" +
               std::u16string(name);
    };
    GFlashInstall install(seams);
    ASSERT_TRUE(install.StartDownload());
    EXPECT_EQ(TickUntilEnd(install), EFlashInstallResult::kDownloadFailed);
    EXPECT_TRUE(Launched().empty());
}

TEST_F(FlashInstallTest, InstallerThatCannotStartIsALaunchFailure)
{
    ServeInstaller(TResponse::Ok("#!/bin/sh\n"));
    // The installer arrives and is verified, but the launcher reports failure. The result is
    // kLaunchFailed after exactly one launch attempt.
    m_launchResult = false;
    GFlashInstall install(Seams());
    ASSERT_TRUE(install.StartDownload());
    EXPECT_EQ(TickUntilEnd(install), EFlashInstallResult::kLaunchFailed);
    EXPECT_EQ(Launched().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(Target())); // kept for the next try, which overwrites it
}

TEST_F(FlashInstallTest, CancelDuringTheDownloadStartsNothingAndRemovesThePartialFile)
{
    // 5 000 of 100 000 bytes, then silence: the transfer only ends by the
    // cancel.
    ServeInstaller(TResponse::Stall(GHttpTestServer::Pattern(100'000), 5'000));
    GFlashInstall install(Seams());
    ASSERT_TRUE(install.StartDownload());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // This waits until some bytes have been counted, so the cancel lands mid-transfer.
    while (install.Percent() <= 0.0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(install.Percent(), 0.0);
    // While the transfer hangs, Tick still has no result.
    EXPECT_EQ(install.Tick(), std::nullopt);
    // After Cancel, the next ticks report kCancelled and the partial file is gone.
    install.Cancel();
    EXPECT_EQ(TickUntilEnd(install), EFlashInstallResult::kCancelled);
    EXPECT_TRUE(Launched().empty());
    EXPECT_FALSE(std::filesystem::exists(Target()));
}

TEST_F(FlashInstallTest, CancelAfterTheInstallerArrivedStillStartsNothing)
{
    ServeInstaller(TResponse::Ok("#!/bin/sh\n"));
    GFlashInstall install(Seams());
    ASSERT_TRUE(install.StartDownload());
    // The download ends before the next tick; the user cancels in between.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // This waits for 100% without ticking. The finished download has then not yet been handed to
    // the launch, and the cancel that follows must still win.
    while (install.Percent() < 100.0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_DOUBLE_EQ(install.Percent(), 100.0);
    install.Cancel();
    EXPECT_EQ(TickUntilEnd(install), EFlashInstallResult::kCancelled);
    EXPECT_TRUE(Launched().empty());
}

TEST_F(FlashInstallTest, UpdateFolderThatCannotBeMadeFailsWithoutADownload)
{
    // "config" is a file, so "config/update/" cannot be made.
    m_root.Write("config", "not a folder");
    ServeInstaller(TResponse::Ok("#!/bin/sh\n"));
    GFlashInstall install(Seams());
    // StartDownload fails at once and makes no request. The first Tick already reports
    // kDownloadFailed.
    EXPECT_FALSE(install.StartDownload());
    EXPECT_FALSE(install.IsDownloading());
    EXPECT_EQ(install.Tick(), EFlashInstallResult::kDownloadFailed);
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_TRUE(Launched().empty());
}

TEST_F(FlashInstallTest, TargetThatCannotBeCreatedEndsAsADownloadFailure)
{
    // A folder in the installer's place: the task ends without any report.
    m_root.Write("config/update/install_flash_player_ax.exe/keep", "x");
    ServeInstaller(TResponse::Ok("#!/bin/sh\n"));
    GFlashInstall install(Seams());
    ASSERT_TRUE(install.StartDownload());
    EXPECT_EQ(TickUntilEnd(install), EFlashInstallResult::kDownloadFailed);
    EXPECT_TRUE(Launched().empty());
}

TEST_F(FlashInstallTest, DestructionDuringTheDownloadStopsIt)
{
    ServeInstaller(TResponse::Stall(GHttpTestServer::Pattern(100'000), 5'000));
    {
        GFlashInstall install(Seams());
        ASSERT_TRUE(install.StartDownload());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (install.Percent() <= 0.0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(Launched().empty());
    EXPECT_FALSE(std::filesystem::exists(Target()));
}

TEST_F(FlashInstallTest, InstallerWithoutThePublishersSignatureIsDeletedAndNeverStarted)
{
    const std::string body = "#!/bin/sh\necho installed\n";
    const std::string good = m_publisher.Sign(body);
    GSigningKey stranger;
    std::string flipped = good;
    // This flips the lowest bit of byte 10, giving a signature of the right length that no longer
    // matches.
    flipped[10] = static_cast<char>(flipped[10] ^ 0x01);
    struct TCase
    {
        const char* name;
        std::string served;                   ///< the installer as served
        std::optional<std::string> signature; ///< std::nullopt: none published (404)
        std::string key;                      ///< the key the client holds
    };
    const TCase cases[] = {
        {"no signature", body, std::nullopt, m_publisher.PublicPem()},
        {"empty signature", body, std::string(), m_publisher.PublicPem()},
        {"signed by another key", body, stranger.Sign(body), m_publisher.PublicPem()},
        {"client holds another key", body, good, stranger.PublicPem()},
        {"truncated signature", body, good.substr(0, 63), m_publisher.PublicPem()},
        {"signature with a byte more", body, good + "x", m_publisher.PublicPem()},
        {"one bit of the signature flipped", body, flipped, m_publisher.PublicPem()},
        {"zeros", body, std::string(64, '\0'), m_publisher.PublicPem()},
        {"tampered installer", body + "rm -rf ~\n", good, m_publisher.PublicPem()},
        {"truncated installer", body.substr(0, body.size() - 1), good, m_publisher.PublicPem()},
        {"no key built in", body, good, "not a key"},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_launched.clear();
        m_server.Serve(kInstallerPath, TResponse::Ok(c.served));
        m_server.Serve(kSignaturePath, c.signature ? TResponse::Ok(*c.signature) : TResponse::NotFound());
        TMaintenanceSource seams = Seams();
        // publisherKey replaces the key the client verifies with. This is how the cases with a
        // different or unreadable key are built.
        seams.publisherKey = c.key;
        GFlashInstall install(seams);
        ASSERT_TRUE(install.StartDownload());
        // The installation ends with the launch-failure message.
        EXPECT_EQ(TickUntilEnd(install), EFlashInstallResult::kLaunchFailed);
        EXPECT_TRUE(Launched().empty());
        EXPECT_FALSE(std::filesystem::exists(Target()));
        EXPECT_FALSE(std::filesystem::exists(Target() + ".sig"));
    }
    // The same installer with its own signature starts.
    ServeInstaller(TResponse::Ok(body));
    GFlashInstall install(Seams());
    ASSERT_TRUE(install.StartDownload());
    EXPECT_EQ(TickUntilEnd(install), EFlashInstallResult::kStarted);
    EXPECT_EQ(Launched().size(), 1u);
}

TEST(FlashInstallTextTest, ProgressTextAndResultMessages)
{
    // The percent is printed with two decimals and rounded: 100 × 3 / 7 = 42.857… shows as 42.86.
    // A value over 100, such as 112.5, is printed as it is.
    const std::pair<double, std::u16string> progress[] = {
        {0.0, u"当前下载进度 0.00%"},     {37.5, u"当前下载进度 37.50%"},
        {100.0, u"当前下载进度 100.00%"}, {100.0 * 3.0 / 7.0, u"当前下载进度 42.86%"},
        {112.5, u"当前下载进度 112.50%"},
    };
    for (const auto& [percent, text] : progress)
        EXPECT_EQ(ProgressText(percent), text) << percent;

    const std::pair<EFlashInstallResult, std::u16string> messages[] = {
        {EFlashInstallResult::kStarted, u""},
        {EFlashInstallResult::kCancelled, u"用户取消下载Flash播放器!"},
        {EFlashInstallResult::kDownloadFailed, u"网络存在异常，导致下载失败，\r\n请检查网络或稍后重试!"},
        {EFlashInstallResult::kLaunchFailed, u"安装Flash播放器失败，\r\n请稍后重试!"},
    };
    for (const auto& [result, text] : messages)
        EXPECT_EQ(ResultMessage(result), text) << static_cast<int>(result);
    // These checks pin the numeric values of the first and last results.
    EXPECT_EQ(static_cast<int>(EFlashInstallResult::kStarted), 0);
    EXPECT_EQ(static_cast<int>(EFlashInstallResult::kLaunchFailed), 3);
    EXPECT_EQ(std::u16string(kFlashInstallCaption), u"Flash下载");
}

} // namespace
