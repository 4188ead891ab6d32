// The movie check the download applies before a movie enters the library and
// the game host applies before it plays one: headers of every kind, files
// that are not movies, and compressed movies that unpack to far more than
// they weigh.

#include "games/MovieCheck.h"

#include "platform/Text.h"
#include "tests/support/GameDownloadTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

namespace qm
{
namespace
{

using games::IsMovieFile;
using games::IsMovieHeader;
using test::TestMovie;

/// A compressed movie: the plain movie's first eight bytes with "CWS", then
/// its body as one zlib stream. `zeros` more zero bytes are packed after the
/// body (and counted in the stored length), so the stream unpacks to that
/// much more.
std::string Compressed(const std::string& plain, uint64_t zeros = 0)
{
    std::string movie = plain.substr(0, 8);
    movie[0] = 'C';
    z_stream stream{};
    // Run-length matching packs long runs of zeros fast and tightly.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_RLE), Z_OK);
    std::string packed;
    unsigned char out[1 << 16];
    auto pump = [&](const char* data, size_t size, int flush)
    {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = static_cast<uInt>(size);
        do
        {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            packed.append(reinterpret_cast<char*>(out), sizeof out - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    const std::string body = plain.substr(8);
    pump(body.data(), body.size(), Z_NO_FLUSH);
    const std::string block(1 << 20, '\0');
    for (uint64_t left = zeros; left > 0;)
    {
        const size_t now = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
        pump(block.data(), now, Z_NO_FLUSH);
        left -= now;
    }
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    const uint64_t stored = std::min<uint64_t>(plain.size() + zeros, UINT32_MAX);
    for (int i = 0; i < 4; ++i)
        movie[4 + i] = static_cast<char>((stored >> (8 * i)) & 0xFF);
    return movie + packed;
}

bool Check(const std::string& bytes)
{
    return IsMovieHeader(bytes, bytes.size());
}

TEST(MovieCheckTest, TellsMoviesFromOtherFiles)
{
    const std::string good = TestMovie(200);
    std::string version0 = good;
    version0[3] = 0;
    std::string version61 = good;
    version61[3] = 61;
    std::string shortLength = good;
    shortLength.replace(4, 4, std::string("\x08\0\0\0", 4));
    std::string emptyStage = good;
    emptyStage[8] = 0; // a rectangle of 0-bit fields
    const std::string lzma("ZWS\x0d\0\x10\0\0\x05\0\0\0\x5d\0\0\x10\0\x01\x02\x03\x04\x05", 22);
    const struct
    {
        const char* what;
        std::string data;
        bool movie;
    } cases[] = {
        {"plain movie", good, true},
        {"compressed movie", Compressed(good), true},
        {"LZMA movie with its stream", lzma, true},
        {"LZMA header cut short", lzma.substr(0, 16), false},
        {"empty file", "", false},
        {"an HTML page", "<!DOCTYPE html><html><body>404 Not Found</body></html>", false},
        {"a picture", "GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff!", false},
        {"signature only", "FWS", false},
        {"version 0", version0, false},
        {"version past the newest", version61, false},
        {"stored length not past the header", shortLength, false},
        {"empty stage", emptyStage, false},
        {"cut inside the stage rectangle", good.substr(0, 12), false},
        {"compressed, stream broken", Compressed(good).substr(0, 12), false},
        {"compressed, not a zlib stream", "CWS" + good.substr(3), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check(c.data), c.movie) << c.what;
}

TEST(MovieCheckTest, ALzmaMovieMustHoldItsStreamInTheFile)
{
    const std::string lzma("ZWS\x0d\0\x10\0\0\x05\0\0\0\x5d\0\0\x10\0\x01\x02\x03\x04\x05", 22);
    // Only the start of a long file is read: its size decides.
    EXPECT_TRUE(IsMovieHeader(lzma.substr(0, 17), 22));
    EXPECT_FALSE(IsMovieHeader(lzma.substr(0, 17), 21));
    // A size below what was read is no file at all.
    EXPECT_FALSE(IsMovieHeader(lzma, 10));
}

TEST(MovieCheckTest, FilesAreReadOnlyAsFarAsTheCheckNeeds)
{
    test::GTempFolder folder;
    const std::string movie = folder.Write("movie.swf", TestMovie(300 * 1024));
    const std::string page = folder.Write("page.swf", "<html>moved</html>");
    const std::string fifo = folder.Path() + "fifo.swf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(IsMovieFile(Utf8ToUtf16(movie)));
    EXPECT_FALSE(IsMovieFile(Utf8ToUtf16(page)));
    EXPECT_FALSE(IsMovieFile(u"/nonexistent/movie.swf"));
    EXPECT_FALSE(IsMovieFile(Utf8ToUtf16(folder.Path())));
    // A pipe with no writer is no movie, and does not block the caller.
    EXPECT_FALSE(IsMovieFile(Utf8ToUtf16(fifo)));
}

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(MovieCheckTest, ACompressedBombIsCheckedInLittleTimeAndMemory)
{
    // One gibibyte of zeros behind a valid stage, packed into about a
    // megabyte: the check unpacks a few dozen bytes of it.
    test::GTempFolder folder;
    const std::string bomb = Compressed(TestMovie(64), uint64_t{1} << 30);
    ASSERT_LT(bomb.size(), 2u << 20);
    const std::string path = folder.Write("bomb.swf", bomb);

    const long before = PeakResidentKiB();
    EXPECT_TRUE(IsMovieFile(Utf8ToUtf16(path)));
    EXPECT_TRUE(Check(bomb));
    EXPECT_LT(PeakResidentKiB() - before, 16 * 1024) << "KiB more at peak";
}

} // namespace
} // namespace qm
