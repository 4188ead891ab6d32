#include "maint/InstallerLaunch.h"

#include "platform/Text.h"
#include "storage/Paths.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qm::maint
{

bool LaunchInstaller(const std::u16string& path)
{
    const auto folder = storage::FolderOf(path);
    if (!folder.ok || !storage::Exists(path) || storage::IsFolder(path))
        return false;
    const std::string file = Utf16ToUtf8(path);
    const std::string directory = Utf16ToUtf8(folder.folder);

    struct stat st
    {
    };
    if (::stat(file.c_str(), &st) != 0 || ::chmod(file.c_str(), st.st_mode | S_IXUSR) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Its own session, so closing the client does not take it along; no
    // terminal input, and the installer's folder as working folder.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

    std::string argument = "-set_integration";
    char* argv[] = {const_cast<char*>(file.c_str()), argument.data(), nullptr};
    pid_t child = -1;
    const int rc = ::posix_spawn(&child, file.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0)
        return false;

    // Nobody waits for the installer's result, but its exit must be reaped.
    std::thread(
        [child]
        {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
    return true;
}

} // namespace qm::maint
