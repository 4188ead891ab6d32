#pragma once

// Helpers shared by the fuzz targets: a check that aborts (so libFuzzer keeps
// the input as a reproducer) and a private root folder for targets that work
// on files.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qm::fuzz
{

/// Aborts with the message when the condition does not hold.
#define QM_FUZZ_CHECK(condition, message)                                                                    \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
        {                                                                                                    \
            std::fprintf(stderr, "fuzz check failed: %s (%s) at %s:%d\n", message, #condition, __FILE__,     \
                         __LINE__);                                                                          \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

/// A root folder of this process below the temporary folder (made on the
/// first call, removed at exit), ending in '/'. The client's storage layer is
/// pointed at it.
const std::u16string& FuzzRootFolder();

/// Removes everything below the folder, keeping the folder itself.
void EmptyFolder(const std::string& folder);

/// Writes the bytes as a whole file (folders made as needed).
void WriteBytes(const std::string& path, const std::string& bytes);

} // namespace qm::fuzz
