/*
 * Pins the text helpers: UTF-16 to and from code page 936 bytes, and UTF-8 to and from UTF-16 with
 * replacement of ill-formed input. It also covers full and ASCII-only case handling, digit and hex
 * tests, and HTML escaping. Most tests are labelled tables of input and expected output, so a
 * failing case names itself.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace
{

// A UTF-16 string and the code page 936 bytes it should convert to.
struct TAnsiCase
{
    const char* label;
    std::u16string wide;
    std::string ansi;
};

// Bytes as Windows code page 936 writes them.
const TAnsiCase kAnsiCases[] = {
    {"ascii", u"Quillmoor 1.0", "Quillmoor 1.0"},
    {"chinese", u"中文", "\xD6\xD0\xCE\xC4"},
    {"ideographic full stop", u"游戏。", "\xD3\xCE\xCF\xB7\xA1\xA3"},
    {"euro is byte 0x80", u"\u20AC", "\x80"},
    {"middle dot", u"\u00B7", "\xA1\xA4"},
    {"copyright has no form", u"\u00A9", "?"},
    {"one half has no form (no transliteration)", u"\u00BD", "?"},
    {"no-break space has no form", u"a\u00A0b", "a?b"},
    {"supplementary character is one question mark", u"x\U0001F600y", "x?y"},
    {"lone high surrogate", std::u16string{u'a', char16_t(0xD800), u'b'}, "a?b"},
    {"lone low surrogate", std::u16string{char16_t(0xDC00)}, "?"},
    {"empty", u"", ""},
};

// A character with no code page 936 form comes out as a single '?'. This includes an unpaired
// surrogate and a supplementary character, whose surrogate pair also gives one '?'.
TEST(TextTest, ToAnsiMatchesCodePage936)
{
    for (const auto& c : kAnsiCases)
        EXPECT_EQ(qm::ToAnsi(c.wide), c.ansi) << c.label;
}

TEST(TextTest, FromAnsiReadsCodePage936)
{
    struct TCase
    {
        const char* label;
        std::string ansi;
        std::u16string wide;
    };
    // A lead byte at the end, or one followed by a byte that cannot be a trail, becomes '?' and
    // consumes only itself. The next byte is then read on its own, as "\xD6\x20x" giving "? x"
    // shows.
    const TCase cases[] = {
        {"ascii", "abc", u"abc"},
        {"chinese", "\xD6\xD0\xCE\xC4", u"中文"},
        {"euro", "\x80", u"\u20AC"},
        {"lead byte at the end", "a\xD6", u"a?"},
        {"lead byte with an invalid trail takes one byte", "\xD6\x20x", u"? x"},
        {"gbk extension area", "\x81\x40", u"\u4E02"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qm::FromAnsi(c.ansi), c.wide) << c.label;
}

TEST(TextTest, AnsiRoundTripKeepsEveryMappableCharacter)
{
    // Every character here has a code page 936 form, so the round trip must be exact.
    const std::u16string text = u"开心消消乐 小游戏_2。ＡＢ，（）";
    EXPECT_EQ(qm::FromAnsi(qm::ToAnsi(text)), text);
}

TEST(TextTest, Utf8RoundTrip)
{
    const std::u16string text = u"path/游戏/\U0001F600 é";
    const std::string utf8 = qm::Utf16ToUtf8(text);
    // The emoji takes a four-byte UTF-8 sequence built from a UTF-16 surrogate pair, and é takes a
    // two-byte one.
    EXPECT_EQ(utf8, "path/\xE6\xB8\xB8\xE6\x88\x8F/\xF0\x9F\x98\x80 \xC3\xA9");
    EXPECT_EQ(qm::Utf8ToUtf16(utf8), text);
}

TEST(TextTest, IllFormedUtf8BecomesReplacementCharacters)
{
    // Each ill-formed sequence, whatever its length, becomes one U+FFFD, and the next valid byte
    // is still decoded.
    EXPECT_EQ(qm::Utf8ToUtf16("a\xFFz"), u"a\uFFFDz");
    EXPECT_EQ(qm::Utf8ToUtf16("a\xE6\xB8z"), u"a\uFFFDz"); // truncated sequence
    EXPECT_EQ(qm::Utf8ToUtf16("\xC0\xAF"), u"\uFFFD");     // overlong
    EXPECT_EQ(qm::Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD"); // encoded surrogate
    // An unpaired surrogate encodes to the three UTF-8 bytes of U+FFFD.
    EXPECT_EQ(qm::Utf16ToUtf8(std::u16string{char16_t(0xD800)}), "\xEF\xBF\xBD");
}

TEST(TextTest, CaseInsensitiveComparison)
{
    EXPECT_TRUE(qm::EqualsIgnoreCase(u"Server_Type", u"server_TYPE"));
    // EqualsIgnoreCase folds Latin letters beyond ASCII, unlike the ASCII-only helpers tested
    // below.
    EXPECT_TRUE(qm::EqualsIgnoreCase(u"ÄÖ", u"äö"));
    EXPECT_FALSE(qm::EqualsIgnoreCase(u"main", u"mains"));
    EXPECT_FALSE(qm::EqualsIgnoreCase(u"游戏", u"游式"));
    // ToLowerAscii changes only A to Z and leaves the Chinese character alone.
    EXPECT_EQ(qm::ToLowerAscii(u"HTTP://WWW.X/中"), u"http://www.x/中");
}

TEST(TextTest, AsciiCaseHelpersLeaveOtherCharactersAlone)
{
    // Bytes above 0x7F (UTF-8 and code page 936 lead bytes) keep their value
    // whatever the locale.
    EXPECT_EQ(qm::ToLowerAscii(std::string_view("Content-LENGTH \xD6\xD0 \xC4")),
              "content-length \xD6\xD0 \xC4");
    EXPECT_EQ(qm::LowerAscii(u'Q'), u'q');
    // LowerAscii leaves non-ASCII capitals such as U+00C4 unchanged.
    EXPECT_EQ(qm::LowerAscii(u'\u00C4'), u'\u00C4');
    EXPECT_EQ(qm::LowerAscii(u'['), u'[');

    struct TCase
    {
        const char16_t* text;
        const char16_t* prefix;
        bool starts;
    };
    // An empty prefix matches any text, and text shorter than the prefix never matches.
    const TCase cases[] = {
        {u"JavaScript:void(0)", u"javascript:", true},
        {u"SEARCH.PHP?q=1", u"search.php", true},
        {u"search.php", u"search.php", true},
        {u"anything", u"", true},
        {u"search.ph", u"search.php", false},
        {u"", u"a", false},
        {u"xsearch.php", u"search.php", false},
        {u"\u00C4bc", u"\u00E4bc", false}, // ASCII folding only
    };
    for (const TCase& c : cases)
        EXPECT_EQ(qm::StartsWithIgnoringCase(c.text, c.prefix), c.starts) << qm::Utf16ToUtf8(c.text);
}

TEST(TextTest, DigitsAndHexDigits)
{
    for (char c : std::string_view("0123456789"))
        EXPECT_TRUE(qm::IsAsciiDigit(c)) << c;
    for (char32_t c :
         {U'/', U':', U'a', U' ', U'\u0660' /* Arabic-Indic zero */, U'\uFF10' /* full-width zero */})
        EXPECT_FALSE(qm::IsAsciiDigit(c)) << static_cast<uint32_t>(c);
    // 0xB0 is negative where char is signed, and it still must not count as a digit.
    EXPECT_FALSE(qm::IsAsciiDigit(static_cast<char>(0xB0)));

    struct TCase
    {
        char c;
        int value;
    };
    // HexValue gives -1 for each non-hex character, including the ASCII neighbours of the digit
    // and letter ranges and a byte above 0x7F.
    const TCase cases[] = {
        {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'g', -1},
        {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {' ', -1}, {static_cast<char>(0xE4), -1}};
    for (const TCase& c : cases)
        EXPECT_EQ(qm::HexValue(c.c), c.value) << static_cast<int>(c.c);
}

TEST(TextTest, EscapeHtmlReplacesTheFiveSpecialCharacters)
{
    // An existing entity is escaped again, because & itself is one of the five characters.
    EXPECT_EQ(qm::EscapeHtml(u"<a href=\"x\" title='y'>&amp;</a>"),
              u"&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;");
    EXPECT_EQ(qm::EscapeHtml(u"游戏。 plain"), u"游戏。 plain");
    EXPECT_EQ(qm::EscapeHtml(u""), u"");
}

} // namespace
