// The whole player installation with the real parts: the sample catalogue's
// installer served from a loopback server, downloaded into the update folder
// of a temporary root and started by the real installer launch, which puts
// the player's files into "<root>/player/".

#include "maint/FlashInstall.h"
#include "platform/Text.h"
#include "storage/StorageLayout.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace
{

using namespace qm;
using namespace qm::maint;

TEST(FlashInstallRunTest, TheDownloadedInstallerPutsThePlayerIntoTheRoot)
{
    if (!QUILLMOOR_HAVE_PLAYER_FILES)
        GTEST_SKIP() << "built without the web player files (run scripts/setup.sh)";
    const std::string installer =
        std::string(QUILLMOOR_SAMPLE_CATALOGUE_DIR) + "rivgame/install_flash_player_ax.exe";
    ASSERT_TRUE(std::filesystem::is_regular_file(installer));

    qm::test::GTempFolder temp;
    const std::u16string root = temp.Path16() + u"Quillmoor/";
    storage::SetRootFolderForTest(root);
    qm::test::GHttpTestServer server;
    server.Serve("/flash/rivgame/install_flash_player_ax.exe",
                 qm::test::TResponse::File(installer, std::filesystem::file_size(installer)));
    // Signed at build time with the key whose public half is built in.
    server.Serve(
        "/flash/rivgame/install_flash_player_ax.exe.sig",
        qm::test::TResponse::File(installer + ".sig", std::filesystem::file_size(installer + ".sig")));

    TMaintenanceSource seams; // the real installer launch and the built-in publisher key
    seams.maintenanceAddress = [&server](std::u16string_view name)
    { return Utf8ToUtf16(server.Url("/flash/rivgame/")) + std::u16string(name); };
    std::optional<EFlashInstallResult> result;
    {
        GFlashInstall install(seams);
        ASSERT_TRUE(install.StartDownload());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(result = install.Tick()) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(result, EFlashInstallResult::kStarted);

    // The installer runs detached: wait for its files.
    const std::string player = temp.Path() + "Quillmoor/player/";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(player + "ruffle.js") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(std::filesystem::exists(player + "ruffle.js"));
    EXPECT_TRUE(std::filesystem::exists(temp.Path() + "Quillmoor/config/update/install_flash_player_ax.exe"));
    // Let the installer finish writing before the folder is removed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    storage::SetRootFolderForTest(std::nullopt);
}

} // namespace
