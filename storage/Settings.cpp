/*
 * Routes every setting through the INI layer. OpenSettingsFile prepares a file's folder, reads are
 * capped at 259 characters, and numbers pass through decimal text. SettingsFile and
 * UpdateStateFile reopen their config-folder files on each call, so a missing folder is retried
 * every time.
 */
#include "storage/Settings.h"

#include "platform/IniFile.h"
#include "platform/Number.h"
#include "storage/Paths.h"
#include "storage/SettingsKeys.h"
#include "storage/StorageLayout.h"

namespace qm::settings
{
namespace
{
// The profile calls read into 260 characters.
constexpr size_t kReadBuffer = kSettingMaxChars + 1;
} // namespace

std::u16string OpenSettingsFile(const std::u16string& path)
{
    // An existing file skips all folder work. A failed FolderOf or CreateFolderTree is not
    // reported, and the path is returned regardless.
    if (!storage::Exists(path))
    {
        auto folder = storage::FolderOf(path);
        if (folder.ok && !storage::Exists(folder.folder))
            storage::CreateFolderTree(folder.folder);
    }
    return path;
}

std::u16string ReadSetting(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                           std::u16string_view defaultValue)
{
    return ini::ReadString(file, section, key, defaultValue, kReadBuffer);
}

int32_t ReadNumber(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                   std::u16string_view defaultValue)
{
    return ParseInt32(ReadSetting(file, section, key, defaultValue));
}

bool WriteSetting(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                  std::u16string_view value)
{
    return ini::WriteString(file, section, key, value);
}

bool WriteNumber(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                 int64_t value)
{
    return WriteSetting(file, section, key, ToDecimal(value));
}

std::u16string SettingsFile()
{
    return OpenSettingsFile(storage::ConfigFolder() + kSettingsFile);
}

std::u16string UpdateStateFile()
{
    return OpenSettingsFile(storage::ConfigFolder() + kUpdateStateFile);
}

bool FastCloseEnabled()
{
    // Stored text that does not begin with a number reads as 0, so it turns fast close off.
    return ReadNumber(SettingsFile(), kMainSection, kFastClose, kFastCloseDefault) != 0;
}

} // namespace qm::settings
