#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm::games
{

/// How much of a file the movie check reads at most. The header of a
/// compressed movie lies in the first bytes of its stream, so this is far
/// more than any real movie needs, and bounds time and memory for any file.
inline constexpr size_t kMovieCheckReadLimit = 64 * 1024;

/// Whether a file that starts with `start` and is `fileSize` bytes long is a
/// movie (SWF) whose header holds together: signature "FWS" (plain), "CWS"
/// (zlib) or "ZWS" (LZMA), a version from 1 to 60, a stored length that
/// covers at least the header, and, where the body can be read (plain and
/// zlib), a stage rectangle with a width and a height and the frame rate and
/// count after it. Only the first bytes of a compressed stream are unpacked,
/// into a small fixed buffer, whatever the file claims.
bool IsMovieHeader(std::string_view start, uint64_t fileSize);

/// The same for a file, reading at most kMovieCheckReadLimit bytes of it;
/// false when it cannot be read or is not a regular file.
bool IsMovieFile(const std::u16string& path);

} // namespace qm::games
