// The movie header check: any bytes, plain or compressed, are judged without
// harm and within bounded memory (libFuzzer's -malloc_limit_mb catches a
// decompression that grows with what the header claims), and only a movie
// signature with a version from 1 to 60 is ever accepted.

#include "fuzz/FuzzSupport.h"

// The check the download workflow and the game host share.
#include "games/MovieCheck.h"

#include <string_view>

static bool IsMovie(const uint8_t* data, size_t size)
{
    return qm::games::IsMovieHeader(std::string_view(reinterpret_cast<const char*>(data), size), size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!IsMovie(data, size))
        return 0;
    QM_FUZZ_CHECK(size >= 8, "a movie shorter than its signature");
    QM_FUZZ_CHECK((data[0] == 'F' || data[0] == 'C' || data[0] == 'Z') && data[1] == 'W' && data[2] == 'S',
                  "a movie without its signature");
    QM_FUZZ_CHECK(data[3] >= 1 && data[3] <= 60, "a movie of a version out of range");
    return 0;
}
