#pragma once

#include <string>
#include <string_view>

namespace qm
{

/// UTF-8 bytes to UTF-16; an ill-formed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

/// UTF-16 to UTF-8 bytes (file system paths, Qt interop); a lone surrogate
/// becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

/// UTF-16 to code page 936 bytes, the way the Windows ANSI conversion does it:
/// every code point without a code page 936 form (and every lone surrogate)
/// becomes one '?'.
std::string ToAnsi(std::u16string_view text);

/// Code page 936 bytes to UTF-16; a byte or byte pair without a mapping
/// becomes one '?'.
std::u16string FromAnsi(std::string_view bytes);

/// Case-insensitive comparison as the INI layer uses it (locale-independent
/// simple case folding of Latin, Greek and Cyrillic letters).
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

/// The text with & < > " ' replaced by character references, safe to place in
/// HTML text and in quoted attribute values.
std::u16string EscapeHtml(std::u16string_view text);

/// ASCII-only lower-casing, for prefix tests on addresses, host names and
/// protocol tokens: other characters (and the locale) play no part.
std::u16string ToLowerAscii(std::u16string_view text);
std::string ToLowerAscii(std::string_view text);

/// One character lower-cased the same way.
constexpr char16_t LowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

/// True when text starts with prefix, ignoring ASCII case.
bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix);

/// '0' to '9' only (std::isdigit follows the locale and wants unsigned char).
constexpr bool IsAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

/// The value of a hexadecimal digit in either case; -1 for any other byte.
constexpr int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace qm
