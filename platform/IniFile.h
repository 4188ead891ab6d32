#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qm::ini
{

/// Reads one value the way the Windows profile functions do: section and key
/// names compare case-insensitively, the first matching section and key win,
/// spaces and tabs around keys and values are ignored, one pair of matching
/// outer quotes is stripped, and a line starting with ';' is a comment. A
/// missing file, section or key yields the default. The result holds at most
/// bufferChars - 1 characters.
std::u16string ReadString(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                          std::u16string_view defaultValue, size_t bufferChars = 260);

/// Several values of one section from a single read of the file: for each
/// key in turn what ReadString would return with that key and its default.
std::vector<std::u16string>
ReadStrings(const std::u16string& file, std::u16string_view section,
            std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> keysAndDefaults,
            size_t bufferChars = 260);

/// Writes one value. An existing key's line is replaced in place (keeping the
/// key's spelling and every other line); a new key goes after the last key of
/// its section; a new section goes at the end. A missing file is created (code
/// page 936, CRLF); a file that starts with a UTF-16LE byte order mark stays
/// UTF-16LE. A missing folder makes the write fail.
///
/// Unlike Windows, a CR or LF in the section, key or value is written as a
/// space, so a value can never start a line of its own, and the file is
/// replaced atomically under a lock, so neither a crash nor a concurrent writer
/// (thread or process) can lose or tear it.
bool WriteString(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                 std::u16string_view value);

/// Whether a file name is one of the temporaries WriteString makes beside an
/// INI file while it replaces it: "." + the INI file's name (ending in
/// ".ini") + "." + six letters or digits.
bool IsWriteTemporaryName(std::u16string_view name);

/// Deletes the temporaries that writers ended before they could rename them
/// (a crash, a kill) from a folder, under the lock every writer of that
/// folder holds, so no write in progress, in any process, loses its file.
/// Returns how many were deleted.
size_t RemoveStaleTemporaries(const std::u16string& folder);

} // namespace qm::ini
