/*
 * Checks that LaunchInstaller starts a script from the installer's own folder with the argument
 * -set_integration, even when the file lacks the execute bit. It also checks that it returns false
 * for a missing file, a folder, an empty path and a file that cannot run.
 */
#include "maint/InstallerLaunch.h"

#include "platform/Text.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace
{

using qm::test::GTempFolder;

TEST(InstallerLaunchTest, StartsTheInstallerInItsFolderWithItsArgument)
{
    GTempFolder folder;
    // Not executable yet: the launch makes it so.
    const std::string script =
        folder.Write("update/setup.sh", "#!/bin/sh\npwd > ran.txt\necho \"$@\" >> ran.txt\n");
    std::filesystem::permissions(script, std::filesystem::perms(0644));
    // The script writes its working folder and then its arguments into ran.txt, relative to the
    // folder it was started in.
    ASSERT_TRUE(qm::maint::LaunchInstaller(qm::Utf8ToUtf16(script)));
    std::string ran;
    // Polls up to 100 times at 20 ms, about two seconds, until the file holds two lines, since the
    // started process runs on its own.
    for (int i = 0; i < 100 && ran.find('\n', ran.find('\n') + 1) == std::string::npos; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ran = folder.Read("update/ran.txt");
    }
    // Canonical form, so that symbolic links in the temporary path do not break the comparison
    // with what the script printed.
    const std::string expectedFolder = std::filesystem::canonical(folder.Path() + "update").string();
    EXPECT_EQ(ran, expectedFolder + "\n-set_integration\n");
}

TEST(InstallerLaunchTest, FailsWhenNothingCanBeStarted)
{
    GTempFolder folder;
    // Written but never made runnable: launching it must fail just like the missing file, the
    // folder and the empty path.
    const std::string notAProgram = folder.Write("update/setup.bin", "\x7f"
                                                                     "ELF garbage");
    EXPECT_FALSE(qm::maint::LaunchInstaller(qm::Utf8ToUtf16(folder.Path() + "update/missing.sh")));
    EXPECT_FALSE(qm::maint::LaunchInstaller(qm::Utf8ToUtf16(folder.Path() + "update")));
    EXPECT_FALSE(qm::maint::LaunchInstaller(u""));
    EXPECT_FALSE(qm::maint::LaunchInstaller(qm::Utf8ToUtf16(notAProgram)));
}

} // namespace
