#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm::settings
{

/// Returns the path to use with the calls below. When no file of that name
/// exists, its folder is created (with every missing parent); the file itself
/// is created by the first write.
std::u16string OpenSettingsFile(const std::u16string& path);

/// The most characters ReadSetting gives back.
inline constexpr size_t kSettingMaxChars = 259;

/// One value; at most 259 characters. A stored empty value reads as empty (the
/// default is then not used); a missing file, section or key gives the default.
std::u16string ReadSetting(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                           std::u16string_view defaultValue);

/// ReadSetting followed by decimal conversion to a signed 32-bit number (text
/// that does not begin with a number reads as 0).
int32_t ReadNumber(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                   std::u16string_view defaultValue);

/// Writes one value; true when it was stored.
bool WriteSetting(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                  std::u16string_view value);

/// Writes a number as its decimal text.
bool WriteNumber(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                 int64_t value);

/// The settings file (config folder + "play.ini"), opened.
std::u16string SettingsFile();

/// The update state file (config folder + "config.ini"), opened.
std::u16string UpdateStateFile();

/// Whether F1 closes the main window: "fast_close" (default 1) is not 0.
bool FastCloseEnabled();

} // namespace qm::settings
