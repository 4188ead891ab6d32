/*
 * Converts text between UTF-8, UTF-16 and code page 936, whose GBK form goes through thread-local
 * iconv descriptors, and offers case-insensitive comparison, HTML escaping and ASCII lowering.
 * Input that cannot be decoded or encoded never fails a call: the Unicode conversions put U+FFFD
 * in its place and the code page conversions '?'. Each code page character is converted as a
 * separate unit with the descriptor's state reset first.
 */
#include "platform/Text.h"

#include <cerrno>
#include <iconv.h>

namespace qm
{
namespace
{

constexpr char32_t kReplacement = 0xFFFD;

// cp is expected from 0 to 0x10FFFF and yields one to four bytes; U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
    {
        out.push_back(static_cast<char>(cp));
    }
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000)
    {
        out.push_back(static_cast<char16_t>(cp));
    }
    else
    {
        // A code point above the basic plane becomes a surrogate pair: U+1F600 gives D83D DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

/// Simple case folding for the Latin, Greek and Cyrillic letters whose
/// upper and lower forms sit at a fixed distance; independent of the locale.
char16_t FoldCase(char16_t c)
{
    // Only upper-case forms move, so a capital and its lower-case letter fold to the same unit;
    // 0xD7, the multiplication sign, is the one non-letter in the Latin-1 range. The range 0x400
    // to 0x40F maps to 0x450 to 0x45F.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB) ||
        (c >= 0x410 && c <= 0x42F))
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 0x50);
    return c;
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

/// One iconv descriptor per thread and direction: descriptors are not
/// thread-safe, and opening one per call is needlessly slow.
class GIconv
{
public:
    GIconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~GIconv()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    GIconv(const GIconv&) = delete;
    GIconv& operator=(const GIconv&) = delete;

    /// Converts one complete unit; false when it has no mapping.
    bool Convert(const char* in, size_t inLen, char* out, size_t outCap, size_t& outLen)
    {
        // When iconv_open failed every conversion fails, and callers write '?'.
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            return false;
        // Calling iconv without input resets the conversion state, so an earlier failed unit
        // cannot affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in);
        char* outPtr = out;
        size_t inLeft = inLen;
        size_t outLeft = outCap;
        size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Leftover input counts as failure, so a partly converted unit is rejected as a whole.
        if (rc == static_cast<size_t>(-1) || inLeft != 0)
            return false;
        outLen = outCap - outLeft;
        return true;
    }

private:
    iconv_t m_cd;
};

GIconv& ToGbk()
{
    // thread_local gives each thread its own descriptor, opened on first use and closed when the
    // thread ends.
    thread_local GIconv cd("GBK", "UTF-16LE");
    return cd;
}

GIconv& FromGbk()
{
    thread_local GIconv cd("UTF-16LE", "GBK");
    return cd;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80)
        {
            out.push_back(b0);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if ((b0 & 0xE0) == 0xC0)
        {
            extra = 1;
            cp = b0 & 0x1F;
            minimum = 0x80;
        }
        else if ((b0 & 0xF0) == 0xE0)
        {
            extra = 2;
            cp = b0 & 0x0F;
            minimum = 0x800;
        }
        else if ((b0 & 0xF8) == 0xF0)
        {
            extra = 3;
            cp = b0 & 0x07;
            minimum = 0x10000;
        }
        else
        {
            // A stray continuation byte or a byte from F8 up gives one replacement per byte.
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j)
        {
            if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80)
            {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        }
        // Overlong forms, values above 0x10FFFF and encoded surrogates are rejected: C0 80 gives
        // one U+FFFD for both bytes.
        if (!ok || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            // Skip the lead byte and the continuation bytes that belonged to it.
            AppendUtf16(out, kReplacement);
            // j stops at the first byte that is not a continuation, so in E2 82 41 the 41 is
            // decoded on the next pass rather than swallowed.
            i = j;
            continue;
        }
        AppendUtf16(out, cp);
        i = j;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        char16_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
        {
            // D83D DE00 combine to 0x1F600; a surrogate without its partner becomes U+FFFD,
            // written as EF BF BD.
            char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            AppendUtf8(out, cp);
            ++i;
        }
        else if (IsHighSurrogate(c) || IsLowSurrogate(c))
        {
            AppendUtf8(out, kReplacement);
        }
        else
        {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::string ToAnsi(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i)
    {
        char16_t c = text[i];
        if (c < 0x80)
        {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
        {
            // Code page 936 has no form for anything outside the basic plane.
            out.push_back('?');
            ++i;
            continue;
        }
        if (IsHighSurrogate(c) || IsLowSurrogate(c))
        {
            out.push_back('?');
            continue;
        }
        // The unit goes in as two bytes, low first, matching the UTF-16LE source of ToGbk.
        char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        char buf[8];
        size_t len = 0;
        if (ToGbk().Convert(in, 2, buf, sizeof buf, len))
            out.append(buf, len);
        else
            out.push_back('?');
    }
    return out;
}

std::u16string FromAnsi(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size())
    {
        auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80)
        {
            out.push_back(b0);
            ++i;
            continue;
        }
        char buf[8];
        size_t len = 0;
        // A lead byte takes the next byte as its trail when one follows.
        if (b0 >= 0x81 && b0 <= 0xFE && i + 1 < bytes.size())
        {
            auto b1 = static_cast<unsigned char>(bytes[i + 1]);
            if (b1 >= 0x40 && b1 <= 0xFE && b1 != 0x7F)
            {
                // len == 2 accepts only a result that is exactly one UTF-16 unit.
                if (FromGbk().Convert(bytes.data() + i, 2, buf, sizeof buf, len) && len == 2)
                    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buf[0]) |
                                                        (static_cast<unsigned char>(buf[1]) << 8)));
                else
                    out.push_back(u'?');
                i += 2;
                continue;
            }
        }
        // A byte that cannot start a pair, or a lead byte at the very end, is tried alone and
        // becomes '?' unless it converts to exactly one unit.
        if (FromGbk().Convert(bytes.data() + i, 1, buf, sizeof buf, len) && len == 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buf[0]) |
                                                (static_cast<unsigned char>(buf[1]) << 8)));
        else
            out.push_back(u'?');
        ++i;
    }
    return out;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    // Units are compared one by one after folding, so only equal lengths can match; u"ΣΑ" equals
    // u"σα".
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i] == b[i])
            continue;
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

std::u16string EscapeHtml(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    // One pass over the input, so an existing "&amp;" becomes "&amp;amp;".
    for (char16_t c : text)
    {
        switch (c)
        {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'\'':
            out += u"&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::u16string ToLowerAscii(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        c = LowerAscii(c);
    return out;
}

std::string ToLowerAscii(std::string_view text)
{
    std::string out(text);
    // The cast to unsigned char passes bytes from 0x80 up as 128 to 255 instead of negative
    // values.
    for (char& c : out)
        c = static_cast<char>(LowerAscii(static_cast<unsigned char>(c)));
    return out;
}

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix)
{
    // Compares through LowerAscii, not FoldCase as EqualsIgnoreCase does; an empty prefix always
    // matches.
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
            return false;
    }
    return true;
}

} // namespace qm
