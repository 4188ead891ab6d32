/*
 * Converts between decimal UTF-16 text and integers, and stores times as their low 32 bits in
 * decimal.
 */
#include "platform/Number.h"

#include <limits>

namespace qm
{

int32_t ParseInt32(std::u16string_view text)
{
    size_t i = 0;
    // White space is the space and the characters from tab to CR.
    auto isSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
    {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    // kLimit is 2^31; clamping there keeps value from overflowing yet lets "-2147483648" map
    // exactly to the minimum, while "2147483648" saturates to the maximum.
    constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
    {
        value = value * 10 + (text[i] - u'0');
        if (value > kLimit)
            value = kLimit; // saturate; further digits cannot bring it back
        ++i;
    }
    if (negative)
        return value >= kLimit ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(-value);
    return value >= kLimit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(value);
}

std::u16string ToDecimal(int64_t value)
{
    std::u16string out;
    // Negating in unsigned arithmetic handles the most negative int64 without overflow; the
    // do-while below writes "0" for zero.
    uint64_t magnitude =
        value < 0 ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do
    {
        out.insert(out.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        out.insert(out.begin(), u'-');
    return out;
}

std::u16string TimeToText(int64_t seconds)
{
    // Only the low 32 bits survive, read as signed: 2^31 seconds become "-2147483648" and 2^32 + 5
    // become "5".
    return ToDecimal(
        static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(seconds) & 0xFFFFFFFFu)));
}

int64_t TextToTime(std::u16string_view text)
{
    return ParseInt32(text);
}

} // namespace qm
