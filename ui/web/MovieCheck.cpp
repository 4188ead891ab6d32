#include "ui/web/MovieCheck.h"

#include <QFile>
#include <QtEndian>
#include <cstdint>

namespace qm
{
namespace
{

constexpr qsizetype kSignatureSize = 8;   // signature, version, stored length
constexpr qsizetype kLzmaHeaderSize = 17; // + compressed length, LZMA properties
constexpr int kHighestVersion = 60;

/// Reads bit fields most significant bit first.
class GBitReader
{
public:
    explicit GBitReader(const QByteArray& bytes, qsizetype start) : m_bytes(bytes), m_bit(start * 8) {}

    bool Unsigned(int count, uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < count; ++i)
        {
            const qsizetype byte = m_bit / 8;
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
    qsizetype NextByte() const { return (m_bit + 7) / 8; }

private:
    const QByteArray& m_bytes;
    qsizetype m_bit;
};

/// The stage rectangle, frame rate and frame count that open the body
/// (`file` holds the whole uncompressed file, header included).
bool BodyHeaderFits(const QByteArray& file)
{
    GBitReader reader(file, kSignatureSize);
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
    return reader.NextByte() + 4 <= file.size();
}

} // namespace

bool IsMovieData(const QByteArray& data)
{
    if (data.size() < kSignatureSize)
        return false;
    const char kind = data[0];
    if ((kind != 'F' && kind != 'C' && kind != 'Z') || data[1] != 'W' || data[2] != 'S')
        return false;
    const int version = static_cast<uint8_t>(data[3]);
    if (version < 1 || version > kHighestVersion)
        return false;
    const uint32_t storedLength = qFromLittleEndian<quint32>(data.constData() + 4);
    if (storedLength <= static_cast<uint32_t>(kSignatureSize))
        return false;

    if (kind == 'F')
        return BodyHeaderFits(data);
    if (kind == 'C')
    {
        // qUncompress wants the uncompressed size in front, big-endian.
        QByteArray packed(4, '\0');
        qToBigEndian<quint32>(storedLength - static_cast<quint32>(kSignatureSize), packed.data());
        packed.append(data.constData() + kSignatureSize, data.size() - kSignatureSize);
        const QByteArray body = qUncompress(packed);
        if (body.isEmpty())
            return false;
        return BodyHeaderFits(data.left(kSignatureSize) + body);
    }
    // LZMA: the compressed length must be there.
    if (data.size() < kLzmaHeaderSize)
        return false;
    const uint32_t compressed = qFromLittleEndian<quint32>(data.constData() + kSignatureSize);
    return compressed > 0 && static_cast<qint64>(compressed) + kLzmaHeaderSize <= data.size();
}

bool IsMovieFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return IsMovieData(file.readAll());
}

} // namespace qm
