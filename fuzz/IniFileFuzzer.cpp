// The INI reader and writer: any file bytes read without harm; writing one
// value and reading it back gives that value, and every other value of the
// file reads the same before and after the write.

#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <optional>

namespace
{

using namespace qm;

constexpr char16_t kMissing[] = u"\x01missing";
constexpr size_t kMaxPairs = 24;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

std::u16string Trim(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return std::u16string(text);
}

/// Section and key names that the file seems to hold, found the simple way;
/// only used to ask the reader, so it need not agree with it.
std::vector<std::pair<std::u16string, std::u16string>> NamesIn(const std::u16string& text)
{
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    std::u16string section;
    size_t start = 0;
    while (start <= text.size() && pairs.size() < kMaxPairs)
    {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string line = Trim(std::u16string_view(text).substr(start, end - start));
        if (!line.empty() && line.front() == u'[')
            section = line.substr(1, line.find(u']') == std::u16string::npos ? std::u16string::npos
                                                                             : line.find(u']') - 1);
        else if (size_t eq = line.find(u'='); eq != std::u16string::npos)
            pairs.emplace_back(section, line.substr(0, eq));
        start = end + 1;
    }
    return pairs;
}

bool HasAny(std::u16string_view text, std::u16string_view characters)
{
    return text.find_first_of(characters) != std::u16string_view::npos;
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    return EqualsIgnoreCase(Trim(a), Trim(b));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string file = fuzz::FuzzRootFolder() + u"fuzz.ini";
    FuzzedDataProvider input(data, size);
    const std::u16string section = Utf8ToUtf16(input.ConsumeRandomLengthString(24));
    const std::u16string key = Utf8ToUtf16(input.ConsumeRandomLengthString(24));
    const std::u16string value = Utf8ToUtf16(input.ConsumeRandomLengthString(300));
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    fuzz::WriteBytes(Utf16ToUtf8(file), bytes);

    const bool utf16 =
        bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE;
    std::u16string text;
    if (utf16)
    {
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                                 (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    }
    else
    {
        text = FromAnsi(bytes);
    }
    auto pairs = NamesIn(text);
    std::vector<std::u16string> before;
    for (const auto& [s, k] : pairs)
        before.push_back(ini::ReadString(file, s, k, kMissing));
    (void)ini::ReadString(file, section, key, kMissing, 0);
    (void)ini::ReadString(file, section, key, kMissing, 1);

    const bool written = ini::WriteString(file, section, key, value);
    // Section and key names are the program's own: a key with '=' or one
    // that reads as a comment or a section, and a section name with ']', are
    // outside what the writer promises.
    const std::u16string trimmedKey = Trim(key);
    if (trimmedKey.empty() || HasAny(key, u"\r\n=") || trimmedKey.front() == u';' ||
        trimmedKey.front() == u'[' || HasAny(section, u"]\r\n"))
        return 0;
    QM_FUZZ_CHECK(written, "a write into an existing folder failed");

    // Every other value reads as before.
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        if (SameName(pairs[i].first, section) && SameName(pairs[i].second, key))
            continue;
        QM_FUZZ_CHECK(ini::ReadString(file, pairs[i].first, pairs[i].second, kMissing) == before[i],
                      "a write changed another value");
    }

    // The value reads back when the file can hold it as it is.
    const bool representable = utf16 || FromAnsi(ToAnsi(section + key + value)) == section + key + value;
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
                        value.back() == value.front();
    if (!representable || quoted || value != Trim(value) || value.size() >= 260 || HasAny(value, u"\r\n") ||
        value.find(u'\0') != std::u16string::npos)
        return 0;
    QM_FUZZ_CHECK(ini::ReadString(file, section, key, kMissing) == value,
                  "a written value did not read back");
    return 0;
}
