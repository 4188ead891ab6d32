/*
 * Works out where the client keeps its files. The root folder is computed once, from APPDATA when
 * it holds 1 to 259 characters and otherwise from the user's data folder, and is then kept in
 * g_root under g_rootMutex. The subfolder getters each append a fixed path to that kept root.
 * Tests can replace the kept root or clear it, so that the next request reads the environment
 * again.
 */
#include "storage/StorageLayout.h"

#include "platform/Environment.h"
#include "platform/Text.h"

#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace qm::storage
{
namespace
{

// Appended after a base that always ends in "/", so the root itself always ends in "/".
constexpr char16_t kAppFolder[] = u"Quillmoor/";
// The Windows call reads into 260 characters; 260 or more is unusable.
constexpr size_t kEnvironmentBuffer = 260;

std::mutex g_rootMutex;
// Empty until the first RootFolder call or a test value; every read and write happens under
// g_rootMutex.
std::optional<std::u16string> g_root;

std::u16string WithSeparator(std::u16string folder)
{
    // Adds a separator only when one is missing: "/home/a" becomes "/home/a/", "/home/a/" stays as
    // it is, and an empty string becomes "/".
    if (folder.empty() || folder.back() != u'/')
        folder.push_back(u'/');
    return folder;
}

/// Where Windows falls back to the system drive, Linux falls back to the
/// user's data folder.
std::u16string UserDataFolder()
{
    auto xdg = ReadEnvironment("XDG_DATA_HOME");
    // Only an absolute value is used; an empty or relative XDG_DATA_HOME falls through to HOME.
    if (xdg && !xdg->empty() && xdg->front() == u'/')
        return WithSeparator(*xdg);
    auto home = ReadEnvironment("HOME");
    if (!home || home->empty())
    {
        // When HOME is unset or empty, the password database entry of the current user is tried.
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
            home = Utf8ToUtf16(pw->pw_dir);
    }
    if (!home || home->empty())
        home = u"/tmp";
    return WithSeparator(*home) + u".local/share/";
}

} // namespace

std::u16string ComputeRootFolder()
{
    auto appData = ReadEnvironment("APPDATA");
    std::u16string base;
    // A value of 259 characters is used; one of 260 or more falls back to the user's data folder.
    if (appData && !appData->empty() && appData->size() < kEnvironmentBuffer)
        base = WithSeparator(*appData);
    else
        base = UserDataFolder();
    return base + kAppFolder;
}

std::u16string RootFolder()
{
    // The lock is held across the computation, so concurrent first callers compute the root only
    // once.
    std::lock_guard<std::mutex> guard(g_rootMutex);
    if (!g_root)
        g_root = ComputeRootFolder();
    return *g_root;
}

std::u16string ConfigFolder()
{
    return RootFolder() + u"config/";
}
std::u16string UpdateFolder()
{
    return RootFolder() + u"config/update/";
}
std::u16string DataFolder()
{
    return RootFolder() + u"data/";
}
std::u16string HtmlFolder()
{
    return RootFolder() + u"html/";
}

void SetRootFolderForTest(std::optional<std::u16string> folder)
{
    std::lock_guard<std::mutex> guard(g_rootMutex);
    // A test folder also gets a separator appended, so "/t/x" is kept as "/t/x/".
    g_root = folder ? std::optional<std::u16string>(WithSeparator(*folder)) : std::nullopt;
}

} // namespace qm::storage
