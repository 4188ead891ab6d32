#include "games/MovieCheck.h"

#include "platform/Text.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace qm::games
{
namespace
{

constexpr size_t kSignatureSize = 8;   // signature, version, stored length
constexpr size_t kLzmaHeaderSize = 17; // + compressed length, LZMA properties
constexpr int kHighestVersion = 60;
/// The stage rectangle (at most 5 + 4 * 31 bits), frame rate and frame
/// count: all the check looks at after the signature.
constexpr size_t kBodyHeaderSize = 32;

uint32_t LittleEndian32(std::string_view bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

/// Reads bit fields most significant bit first.
class GBitReader
{
public:
    explicit GBitReader(std::string_view bytes) : m_bytes(bytes) {}

    bool Unsigned(int count, uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < count; ++i)
        {
            const size_t byte = m_bit / 8;
            if (byte >= m_bytes.size())
                return false;
            const int shift = 7 - static_cast<int>(m_bit % 8);
            value = (value << 1) | ((static_cast<uint8_t>(m_bytes[byte]) >> shift) & 1u);
            ++m_bit;
        }
        return true;
    }

    bool Signed(int count, int64_t& value)
    {
        uint32_t raw = 0;
        if (!Unsigned(count, raw))
            return false;
        value = raw;
        if (count > 0 && (raw >> (count - 1)) != 0)
            value -= int64_t{1} << count;
        return true;
    }

    /// The byte after the last bit read.
    size_t NextByte() const { return (m_bit + 7) / 8; }

private:
    std::string_view m_bytes;
    size_t m_bit = 0;
};

/// The stage rectangle, frame rate and frame count that open the body
/// (`body` starts right after the signature, uncompressed).
bool BodyHeaderFits(std::string_view body)
{
    GBitReader reader(body);
    uint32_t bits = 0;
    if (!reader.Unsigned(5, bits))
        return false;
    int64_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    const int count = static_cast<int>(bits);
    if (!reader.Signed(count, xMin) || !reader.Signed(count, xMax) || !reader.Signed(count, yMin) ||
        !reader.Signed(count, yMax))
        return false;
    if (xMax <= xMin || yMax <= yMin)
        return false;
    // Frame rate (8.8) and frame count follow the rectangle.
    return reader.NextByte() + 4 <= body.size();
}

/// The first bytes of a zlib stream, unpacked into a buffer of a fixed
/// size: a stream that unpacks to gigabytes costs no more than any other.
std::string UnpackStart(std::string_view packed)
{
    std::array<unsigned char, kBodyHeaderSize> out{};
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // One call fills the buffer or uses up the input; either way it stops.
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    const size_t produced = out.size() - stream.avail_out;
    inflateEnd(&stream);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
        return {};
    return std::string(reinterpret_cast<const char*>(out.data()), produced);
}

} // namespace

bool IsMovieHeader(std::string_view start, uint64_t fileSize)
{
    if (start.size() < kSignatureSize || fileSize < start.size())
        return false;
    const char kind = start[0];
    if ((kind != 'F' && kind != 'C' && kind != 'Z') || start[1] != 'W' || start[2] != 'S')
        return false;
    const int version = static_cast<uint8_t>(start[3]);
    if (version < 1 || version > kHighestVersion)
        return false;
    const uint32_t storedLength = LittleEndian32(start, 4);
    if (storedLength <= kSignatureSize)
        return false;

    if (kind == 'F')
        return BodyHeaderFits(start.substr(kSignatureSize));
    if (kind == 'C')
        return BodyHeaderFits(UnpackStart(start.substr(kSignatureSize)));
    // LZMA: the compressed length must be there, and the file must hold it.
    if (start.size() < kLzmaHeaderSize)
        return false;
    const uint32_t compressed = LittleEndian32(start, kSignatureSize);
    return compressed > 0 && uint64_t{compressed} + kLzmaHeaderSize <= fileSize;
}

bool IsMovieFile(const std::u16string& path)
{
    const int file = ::open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return false;
    struct stat info
    {
    };
    std::string start;
    bool ok = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode);
    if (ok)
    {
        start.resize(kMovieCheckReadLimit);
        size_t got = 0;
        while (got < start.size())
        {
            const ssize_t n = ::read(file, start.data() + got, start.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        start.resize(got);
    }
    ::close(file);
    return ok && IsMovieHeader(start, static_cast<uint64_t>(info.st_size));
}

} // namespace qm::games
