/*
 * Turns text into percent-escaped address pieces and back. One shared Escape loop walks a byte
 * string and keeps or escapes each byte according to a predicate. The public functions differ only
 * in the bytes they feed it (code page 936 through ToAnsi, or UTF-8) and in the predicate they
 * pass.
 */
#include "net/AddressEncoding.h"

#include "platform/FileSystem.h"
#include "platform/Text.h"

#include <cstring>

namespace qm::net
{
namespace
{

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsAsciiAlphanumeric(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

/// Kept unchanged by EncodeForAddress besides letters and digits.
bool IsKeptInAddress(unsigned char c)
{
    // The c != 0 test is needed because strchr also finds the string's terminating zero, which
    // would otherwise keep a zero byte unescaped.
    return IsAsciiAlphanumeric(c) || (c != 0 && std::strchr("!()*-.@[]^_`{|}~", c) != nullptr);
}

/// The unreserved characters of an address.
bool IsUnreserved(unsigned char c)
{
    return IsAsciiAlphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

void AppendEscaped(std::u16string& out, unsigned char c)
{
    out.push_back(u'%');
    // The high nibble comes first, then the low one: byte 0xA3 gives "%A3", and a space (0x20)
    // gives "%20".
    out.push_back(static_cast<char16_t>(kHexDigits[c >> 4]));
    out.push_back(static_cast<char16_t>(kHexDigits[c & 0x0F]));
}

template <typename Keep> std::u16string Escape(std::string_view bytes, Keep keep)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (char byte : bytes)
    {
        auto c = static_cast<unsigned char>(byte);
        if (keep(c))
            out.push_back(static_cast<char16_t>(c));
        else
            AppendEscaped(out, c);
    }
    return out;
}

} // namespace

std::u16string EncodeForAddress(std::u16string_view text)
{
    return Escape(ToAnsi(text), IsKeptInAddress);
}

std::u16string DecodeFromAddress(std::u16string_view text)
{
    std::string bytes = ToAnsi(text);
    std::string decoded;
    decoded.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        char c = bytes[i];
        if (c == '+')
        {
            decoded.push_back(' ');
        }
        else if (c == '%' && i + 2 < bytes.size() && HexValue(bytes[i + 1]) >= 0 &&
                 HexValue(bytes[i + 2]) >= 0)
        {
            decoded.push_back(static_cast<char>(HexValue(bytes[i + 1]) * 16 + HexValue(bytes[i + 2])));
            i += 2;
        }
        else
        {
            decoded.push_back(c);
        }
    }
    // Everything from the first zero byte on, including one written as "%00", is dropped before
    // the bytes are read back from code page 936.
    if (size_t zero = decoded.find('\0'); zero != std::string::npos)
        decoded.resize(zero);
    std::u16string result = FromAnsi(decoded);
    if (!result.empty() && result.front() == u'\xFEFF')
        result.erase(0, 1);
    return result;
}

std::u16string FileAddress(std::u16string_view path)
{
    std::u16string full = fs::FullPath(std::u16string(path));
    // Only '/' is kept besides the unreserved bytes, so separators stay separators while '#'
    // becomes %23 and stays part of the file name.
    return u"file://" +
           Escape(Utf16ToUtf8(full), [](unsigned char c) { return IsUnreserved(c) || c == '/'; });
}

std::u16string EncodeComponentUtf8(std::u16string_view text)
{
    return Escape(Utf16ToUtf8(text), IsUnreserved);
}

} // namespace qm::net
