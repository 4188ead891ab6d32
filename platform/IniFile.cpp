/*
 * Reads and writes INI settings files by decoding a whole file into a TDocument of lines, finding
 * the first matching section and key by case-insensitive comparison, and for a write editing that
 * line list and handing the re-encoded bytes to fs::ReplaceFile. Decode records whether the file
 * began with a UTF-16LE byte order mark and Encode writes the same encoding back; otherwise the
 * text goes through FromAnsi and ToAnsi. Writers take g_writeMutex and then a GFolderLock on the
 * file's folder, in that order, and RemoveStaleTemporaries takes the same two locks, so it cannot
 * delete the temporary of a write still in progress.
 */
#include "platform/IniFile.h"

#include "platform/FileSystem.h"
#include "platform/Text.h"

#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace qm::ini
{
namespace
{

// Lines of a file without their line endings; utf16 makes Encode emit a byte order mark and
// UTF-16LE units instead of code page text.
struct TDocument
{
    std::vector<std::u16string> lines;
    bool utf16 = false;
};

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

std::u16string_view Trim(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

TDocument Decode(std::string_view bytes)
{
    TDocument doc;
    std::u16string text;
    // Only the bytes FF FE select UTF-16LE; every other file, an empty one included, is decoded as
    // code page text.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
    {
        doc.utf16 = true;
        // Units are read low byte first, so the bytes 41 00 give u'A'; an odd trailing byte is
        // dropped because the loop needs both bytes of a unit.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    else
    {
        text = FromAnsi(bytes);
    }
    size_t start = 0;
    // Splits at LF and drops one CR before it; a final line ending adds no empty line, so
    // "a\r\nb\r\n" gives the lines "a" and "b", and empty text gives none.
    while (start < text.size())
    {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        doc.lines.push_back(std::move(line));
        start = end + 1;
    }
    return doc;
}

std::string Encode(const TDocument& doc)
{
    std::u16string text;
    // Every line, the last included, ends in CRLF, so decoding the result yields exactly the same
    // lines.
    for (const auto& line : doc.lines)
    {
        text += line;
        text += u"\r\n";
    }
    if (!doc.utf16)
        return ToAnsi(text);
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text)
    {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

/// The section name of a "[name]" line; std::nullopt for any other line.
std::optional<std::u16string_view> SectionOf(std::u16string_view line)
{
    // Blanks may precede '['; a header without ']' takes the rest of the line as its name, so "[
    // abc" yields "abc".
    line = Trim(line);
    if (line.empty() || line.front() != u'[')
        return std::nullopt;
    line.remove_prefix(1);
    size_t close = line.find(u']');
    if (close != std::u16string_view::npos)
        line = line.substr(0, close);
    return Trim(line);
}

/// The key name of a "key=value" line; std::nullopt for comments and lines
/// without '='.
std::optional<std::u16string_view> KeyOf(std::u16string_view line)
{
    std::u16string_view trimmed = Trim(line);
    // Lines starting with '[' are excluded so a header containing '=' is never taken for a key; a
    // line "=x" yields an empty key name.
    if (trimmed.empty() || trimmed.front() == u';' || trimmed.front() == u'[')
        return std::nullopt;
    size_t eq = trimmed.find(u'=');
    if (eq == std::u16string_view::npos)
        return std::nullopt;
    return Trim(trimmed.substr(0, eq));
}

std::u16string_view ValueOf(std::u16string_view line)
{
    // Callers pass only lines KeyOf accepted, so an '=' is present; the value is everything after
    // the first one.
    size_t eq = line.find(u'=');
    std::u16string_view value = Trim(line.substr(eq + 1));
    // One matching pair of quotes is stripped: 'x' gives x, while "x' or a lone quote stays as it
    // is.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

/// Index range [begin, end) of the body of the first section with that name;
/// begin is the header line. std::nullopt when there is no such section.
std::optional<std::pair<size_t, size_t>> FindSection(const TDocument& doc, std::u16string_view section)
{
    std::u16string_view wanted = Trim(section);
    for (size_t i = 0; i < doc.lines.size(); ++i)
    {
        auto name = SectionOf(doc.lines[i]);
        if (!name || !EqualsIgnoreCase(*name, wanted))
            continue;
        // The body runs to the next header line or the end, so a later section of the same name is
        // never seen; for the lines [A], k=1, [B] the result is (0, 2).
        size_t end = i + 1;
        while (end < doc.lines.size() && !SectionOf(doc.lines[end]))
            ++end;
        return std::make_pair(i, end);
    }
    return std::nullopt;
}

std::u16string OneLine(std::u16string_view text)
{
    // CR and LF become spaces so a written section, key or value cannot open a new line of the
    // file.
    std::u16string out(text);
    for (auto& c : out)
    {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return out;
}

/// Serialises writers within the process; the folder lock below serialises
/// them between processes.
std::mutex g_writeMutex;

class GFolderLock
{
public:
    explicit GFolderLock(const std::u16string& file)
    {
        std::string native = Utf16ToUtf8(file);
        size_t slash = native.rfind('/');
        // The folder is the path up to and including its last '/', or "." for a bare name, so
        // "/etc/a.ini" locks "/etc/"; the flock call blocks while another descriptor holds the
        // lock.
        std::string folder = slash == std::string::npos ? std::string(".") : native.substr(0, slash + 1);
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // When the folder cannot be opened m_fd stays -1, no lock is taken and the destructor does
        // nothing.
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~GFolderLock()
    {
        if (m_fd >= 0)
        {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    GFolderLock(const GFolderLock&) = delete;
    GFolderLock& operator=(const GFolderLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace

std::vector<std::u16string>
ReadStrings(const std::u16string& file, std::u16string_view section,
            std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> keysAndDefaults,
            size_t bufferChars)
{
    // bufferChars acts like a C buffer size with room for a terminator: 260 keeps at most 259
    // characters, 1 and 0 keep none.
    auto limit = [bufferChars](std::u16string_view text)
    {
        size_t max = bufferChars == 0 ? 0 : bufferChars - 1;
        return std::u16string(text.substr(0, std::min(max, text.size())));
    };
    std::vector<std::u16string> values;
    values.reserve(keysAndDefaults.size());
    // All defaults are stored first, so a missing file or section returns them already cut to the
    // limit.
    for (const auto& [key, defaultValue] : keysAndDefaults)
        values.push_back(limit(defaultValue));
    auto bytes = fs::ReadFile(file);
    if (!bytes)
        return values;
    TDocument doc = Decode(*bytes);
    auto range = FindSection(doc, section);
    if (!range)
        return values;
    size_t index = 0;
    // index advances with each pair whether or not its key is found, so values[n] always belongs
    // to the n-th pair; the break below makes the first matching key win.
    for (const auto& [key, defaultValue] : keysAndDefaults)
    {
        std::u16string_view wanted = Trim(key);
        for (size_t i = range->first + 1; i < range->second; ++i)
        {
            auto name = KeyOf(doc.lines[i]);
            if (name && EqualsIgnoreCase(*name, wanted))
            {
                values[index] = limit(ValueOf(doc.lines[i]));
                break;
            }
        }
        ++index;
    }
    return values;
}

std::u16string ReadString(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                          std::u16string_view defaultValue, size_t bufferChars)
{
    return ReadStrings(file, section, {{key, defaultValue}}, bufferChars).front();
}

bool WriteString(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                 std::u16string_view value)
{
    // Names are trimmed and flattened before any comparison, so " Key " updates an existing line
    // whose key is "Key".
    std::u16string sectionName = OneLine(Trim(section));
    std::u16string keyName = OneLine(Trim(key));
    std::u16string text = OneLine(value);
    if (file.empty() || keyName.empty())
        return false;

    std::lock_guard<std::mutex> guard(g_writeMutex);
    GFolderLock folderLock(file);

    TDocument doc;
    // A missing file leaves an empty document with utf16 false, so a new file is written as code
    // page text with CRLF.
    if (fs::Exists(file))
    {
        auto bytes = fs::ReadFile(file);
        if (!bytes)
            return false; // never replace a file we could not read
        doc = Decode(*bytes);
    }

    auto range = FindSection(doc, sectionName);
    if (!range)
    {
        doc.lines.push_back(u"[" + sectionName + u"]");
        doc.lines.push_back(keyName + u"=" + text);
        return fs::ReplaceFile(file, Encode(doc));
    }

    // insertAt ends just after the last key line of the section, or just after the header when it
    // has none; for [S], a=1, ;c the new key goes between a=1 and ;c.
    size_t insertAt = range->first + 1;
    for (size_t i = range->first + 1; i < range->second; ++i)
    {
        auto name = KeyOf(doc.lines[i]);
        if (!name)
            continue;
        if (EqualsIgnoreCase(*name, keyName))
        {
            // The whole new line is built from a copy of the key before the assignment, so name,
            // which points into this line, is not read after it changes; any indentation before
            // the key is dropped.
            doc.lines[i] = std::u16string(*name) + u"=" + text;
            return fs::ReplaceFile(file, Encode(doc));
        }
        insertAt = i + 1;
    }
    doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), keyName + u"=" + text);
    return fs::ReplaceFile(file, Encode(doc));
}

bool IsWriteTemporaryName(std::u16string_view name)
{
    constexpr size_t kRandomPart = 6; // mkstemp's XXXXXX
    constexpr std::u16string_view kIni = u".ini";
    // The shortest accepted name has 13 characters, as ".a.ini.Ab12cD": a dot, at least one
    // character before ".ini", a dot and six letters or digits.
    if (name.size() < 1 + kIni.size() + 1 + kRandomPart + 1 || name.front() != u'.')
        return false;
    const std::u16string_view random = name.substr(name.size() - kRandomPart);
    for (char16_t c : random)
    {
        const bool alnum = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!alnum)
            return false;
    }
    // target lies between the leading dot and the dot before the random part; for ".a.ini.Ab12cD"
    // it is "a.ini", whose ending is compared with ".ini" ignoring case.
    const std::u16string_view target = name.substr(1, name.size() - 1 - kRandomPart - 1);
    return name[name.size() - kRandomPart - 1] == u'.' && target.size() > kIni.size() &&
           EqualsIgnoreCase(target.substr(target.size() - kIni.size()), kIni);
}

size_t RemoveStaleTemporaries(const std::u16string& folder)
{
    if (folder.empty())
        return 0;
    std::u16string prefix = folder;
    if (prefix.back() != u'/')
        prefix.push_back(u'/');
    std::lock_guard<std::mutex> guard(g_writeMutex);
    // GFolderLock locks the text up to the last '/', so the added "x" makes it lock this folder
    // itself, the one every writer of its files locks.
    GFolderLock folderLock(prefix + u"x");
    size_t removed = 0;
    for (const std::u16string& name : fs::ListFiles(prefix))
    {
        if (IsWriteTemporaryName(name) && fs::RemoveFile(prefix + name))
            ++removed;
    }
    return removed;
}

} // namespace qm::ini
