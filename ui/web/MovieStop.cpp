#include "ui/web/MovieStop.h"

#include <QtEndian>
#include <cstdint>
#include <optional>
#include <vector>

namespace qm
{
namespace
{

constexpr qsizetype kSignatureSize = 8; // signature, version, stored length

constexpr int kEnd = 0;
constexpr int kShowFrame = 1;
constexpr int kDoAction = 12;
constexpr int kFileAttributes = 69;
constexpr int kDoAbcOld = 72;
constexpr int kDoAbc = 82;

constexpr uint32_t kActionScript3Flag = 0x08;

/// DoAction with ActionStop and ActionEndFlag (short tag header).
const QByteArray kStopTag = QByteArray::fromRawData("\x02\x03\x07\x00", 4);

/// The whole movie uncompressed, header included; nothing when it cannot be.
std::optional<QByteArray> Uncompressed(const QByteArray& movie)
{
    if (movie.size() < kSignatureSize || movie[1] != 'W' || movie[2] != 'S')
        return std::nullopt;
    if (movie[0] == 'F')
        return movie;
    if (movie[0] != 'C')
        return std::nullopt;
    const uint32_t stored = qFromLittleEndian<quint32>(movie.constData() + 4);
    if (stored <= kSignatureSize)
        return std::nullopt;
    // qUncompress wants the uncompressed size in front, big-endian.
    QByteArray packed(4, '\0');
    qToBigEndian<quint32>(stored - static_cast<quint32>(kSignatureSize), packed.data());
    packed.append(movie.constData() + kSignatureSize, movie.size() - kSignatureSize);
    const QByteArray body = qUncompress(packed);
    if (body.isEmpty())
        return std::nullopt;
    QByteArray plain = movie.left(kSignatureSize);
    plain[0] = 'F';
    plain.append(body);
    return plain;
}

/// The byte after the stage rectangle, frame rate and frame count.
std::optional<qsizetype> TagsStart(const QByteArray& file)
{
    if (file.size() <= kSignatureSize)
        return std::nullopt;
    const int bits = static_cast<uint8_t>(file[kSignatureSize]) >> 3;
    const qsizetype rectBytes = (5 + 4 * bits + 7) / 8;
    const qsizetype start = kSignatureSize + rectBytes + 4;
    if (start > file.size())
        return std::nullopt;
    return start;
}

struct TTag
{
    int code;
    qsizetype start; // of the tag header
};

} // namespace

QByteArray StopAtLastFrame(const QByteArray& movie)
{
    const std::optional<QByteArray> plain = Uncompressed(movie);
    if (!plain)
        return movie;
    const QByteArray& file = *plain;
    const std::optional<qsizetype> first = TagsStart(file);
    if (!first)
        return movie;
    const int declaredFrames = qFromLittleEndian<quint16>(file.constData() + *first - 2);

    // The root timeline's tags, up to End or the end of the data.
    std::vector<TTag> tags;
    qsizetype pos = *first;
    while (pos + 2 <= file.size())
    {
        const uint16_t header = qFromLittleEndian<quint16>(file.constData() + pos);
        const int code = header >> 6;
        qsizetype length = header & 0x3f;
        qsizetype bodyStart = pos + 2;
        if (length == 0x3f)
        {
            if (pos + 6 > file.size())
                return movie;
            length = qFromLittleEndian<quint32>(file.constData() + pos + 2);
            bodyStart = pos + 6;
        }
        if (length > file.size() - bodyStart)
            return movie;
        if (code == kDoAbc || code == kDoAbcOld)
            return movie;
        if (code == kFileAttributes && length >= 1 &&
            (static_cast<uint8_t>(file[bodyStart]) & kActionScript3Flag) != 0)
            return movie;
        if (code == kEnd)
            break;
        tags.push_back({code, pos});
        pos = bodyStart + length;
    }

    // The frame the player ends on: the last one shown, or the declared
    // count when the file has more frames than it says.
    std::vector<size_t> shows;
    for (size_t i = 0; i < tags.size(); ++i)
        if (tags[i].code == kShowFrame)
            shows.push_back(i);
    if (shows.empty())
        return movie;
    size_t frame = shows.size();
    if (declaredFrames > 0 && static_cast<size_t>(declaredFrames) < frame)
        frame = static_cast<size_t>(declaredFrames);
    const size_t begin = frame == 1 ? 0 : shows[frame - 2] + 1;
    const size_t show = shows[frame - 1];
    // Ahead of the frame's first action, else just before it is shown.
    qsizetype insertAt = tags[show].start;
    for (size_t i = begin; i < show; ++i)
        if (tags[i].code == kDoAction)
        {
            insertAt = tags[i].start;
            break;
        }

    QByteArray copy = file;
    copy.insert(insertAt, kStopTag);
    qToLittleEndian<quint32>(static_cast<quint32>(copy.size()), copy.data() + 4);
    return copy;
}

} // namespace qm
