#pragma once

#include <string>
#include <string_view>

namespace qm
{

/// Folder of the running program (the target of /proc/self/exe), ending in
/// '/'; empty when it cannot be read.
std::u16string ProgramFolder();

/// Read-only files that ship with the programs live in "share/<name>/" beside
/// the program's prefix: "<prefix>/share/quillmoor/" next to
/// "<prefix>/bin/quillmoor" once installed, "<build>/share/quillmoor/" next to
/// "<build>/quillmoor" in a build tree. Looks for "share/<name>/" in
/// `programFolder` and up to three of its parents (the build tree's test
/// programs sit in "<build>/tests/<folder>/"), nearest first, and returns the
/// first that exists as a folder, ending in '/'; empty when none does.
std::u16string FindSharedFolder(const std::u16string& programFolder, std::u16string_view name);

/// FindSharedFolder for the running program.
std::u16string SharedFolder(std::u16string_view name);

} // namespace qm
