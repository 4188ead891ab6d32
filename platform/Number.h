#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm
{

/// Reads a decimal number the way the C runtime's _wtoi does: leading white
/// space, at most one sign, then digits up to the first non-digit. Text that
/// does not begin with a number reads as 0; values outside 32 bits saturate.
int32_t ParseInt32(std::u16string_view text);

/// Decimal text of a number.
std::u16string ToDecimal(int64_t value);

/// A time (seconds since 1970) as the settings files store it: the low 32 bits
/// written as a signed decimal number ("%d" of a 64-bit value).
std::u16string TimeToText(int64_t seconds);

/// A stored time read back: 32-bit signed decimal, widened to 64 bits.
int64_t TextToTime(std::u16string_view text);

} // namespace qm
