/*
 * Tests the qm::ini readers and writers on files in a temporary folder. One read table checks
 * ReadString and ReadStrings against the same rules, and a write table compares the exact file
 * bytes after one WriteString. Further tests cover injected line breaks, Chinese text round trips,
 * files that start with a UTF-16 byte order mark, failure in a missing folder, leftover temporary
 * files, two threads writing at once, and kept permissions.
 */
#include "platform/IniFile.h"

#include "platform/Text.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace
{

using qm::test::GTempFolder;

class IniFileTest : public ::testing::Test
{
protected:
    GTempFolder m_folder;

    // Writes the content and returns its path as UTF-16; the name can be changed so one test can
    // keep several files.
    std::u16string File(const std::string& content, const std::string& name = "test.ini")
    {
        return qm::Utf8ToUtf16(m_folder.Write(name, content));
    }
};

// expected is compared with a read whose default is "DEFAULT", so "DEFAULT" means the key was not
// found.
struct TReadCase
{
    const char* label;
    const char* content;
    std::u16string section;
    std::u16string key;
    std::u16string expected;
};

// A value loses one pair of quotes only when both ends match. Only the first section of a given
// name is searched and only the first matching key is used. So in "first section wins" the key
// under the later [MAIN] is never seen.
const TReadCase kReadCases[] = {
    {"plain value", "[main]\r\nkey=value\r\n", u"main", u"key", u"value"},
    {"names ignore case", "[Main]\r\nKEY=Value\r\n", u"MAIN", u"key", u"Value"},
    {"blanks around names and values", "[ main ]\r\n \t key \t=  a b \t\r\n", u"main", u"key", u"a b"},
    {"double quotes stripped", "[main]\r\nkey=\"quoted\"\r\n", u"main", u"key", u"quoted"},
    {"single quotes stripped", "[main]\r\nkey='quoted'\r\n", u"main", u"key", u"quoted"},
    {"mismatched quotes kept", "[main]\r\nkey=\"half'\r\n", u"main", u"key", u"\"half'"},
    {"only one pair stripped", "[main]\r\nkey=\"\"x\"\"\r\n", u"main", u"key", u"\"x\""},
    {"comment line is no key", "[main]\r\n;key=hidden\r\n", u"main", u"key", u"DEFAULT"},
    {"semicolon later on the line is text", "[main]\r\nkey=a;b\r\n", u"main", u"key", u"a;b"},
    {"line without equals is no key", "[main]\r\nkey\r\n", u"main", u"key", u"DEFAULT"},
    {"lines before first section ignored", "key=outside\r\n[main]\r\n", u"main", u"key", u"DEFAULT"},
    {"text after bracket ignored", "[main] trailing\r\nkey=v\r\n", u"main", u"key", u"v"},
    {"first key wins", "[main]\r\nkey=one\r\nkey=two\r\n", u"main", u"key", u"one"},
    {"first section wins", "[main]\r\na=1\r\n[other]\r\n[MAIN]\r\nkey=second\r\n", u"main", u"key",
     u"DEFAULT"},
    {"key of another section not seen", "[other]\r\nkey=x\r\n[main]\r\n", u"main", u"key", u"DEFAULT"},
    {"missing section", "[other]\r\nkey=x\r\n", u"main", u"key", u"DEFAULT"},
    {"empty value stays empty", "[main]\r\nkey=\r\n", u"main", u"key", u""},
    {"value with equals sign", "[main]\r\nkey=a=b\r\n", u"main", u"key", u"a=b"},
    {"LF-only lines", "[main]\nkey=lf\n", u"main", u"key", u"lf"},
    {"no final line break", "[main]\r\nkey=end", u"main", u"key", u"end"},
};

TEST_F(IniFileTest, ReadsLikeTheProfileFunctions)
{
    for (const auto& c : kReadCases)
        EXPECT_EQ(qm::ini::ReadString(File(c.content), c.section, c.key, u"DEFAULT"), c.expected) << c.label;
}

TEST_F(IniFileTest, SeveralKeysFromOneReadMatchSingleReads)
{
    // Each case once more, asked together with keys before and after it.
    for (const auto& c : kReadCases)
    {
        const auto file = File(c.content);
        // Keys are given with their defaults, and values come back in the same order.
        const auto values =
            qm::ini::ReadStrings(file, c.section, {{u"a", u"A?"}, {c.key, u"DEFAULT"}, {u"zz", u"Z?"}});
        ASSERT_EQ(values.size(), 3u) << c.label;
        // Key "a" exists in one case ("first section wins" has a=1), so it is compared with a
        // single read rather than with a fixed value.
        EXPECT_EQ(values[0], qm::ini::ReadString(file, c.section, u"a", u"A?")) << c.label;
        EXPECT_EQ(values[1], c.expected) << c.label;
        EXPECT_EQ(values[2], u"Z?") << c.label;
    }
    // A missing file gives the defaults, but the 300-character default is cut to 259, as in
    // ReadString.
    const auto missing =
        qm::ini::ReadStrings(m_folder.Path16() + u"none.ini", u"main",
                             {{u"name", u""}, {u"swf", u"x"}, {u"long", std::u16string(300, u'd')}});
    EXPECT_EQ(missing, (std::vector<std::u16string>{u"", u"x", std::u16string(259, u'd')}));
}

TEST_F(IniFileTest, MissingFileGivesTheDefault)
{
    const std::u16string missing = m_folder.Path16() + u"none.ini";
    EXPECT_EQ(qm::ini::ReadString(missing, u"main", u"key", u"fallback"), u"fallback");
    EXPECT_EQ(qm::ini::ReadString(missing, u"main", u"key", u""), u"");
}

TEST_F(IniFileTest, ReadsAtMostBufferMinusOneCharacters)
{
    const std::string value(300, 'x');
    const auto file = File("[main]\r\nkey=" + value + "\r\n");
    // With the default buffer at most 259 characters come back; a buffer of 10 gives 9.
    EXPECT_EQ(qm::ini::ReadString(file, u"main", u"key", u""), std::u16string(259, u'x'));
    EXPECT_EQ(qm::ini::ReadString(file, u"main", u"key", u"", 10), std::u16string(9, u'x'));
    // The cut applies to the default too, not just to values read from the file.
    EXPECT_EQ(qm::ini::ReadString(file, u"main", u"missing", std::u16string(300, u'd')),
              std::u16string(259, u'd'));
}

struct TWriteCase
{
    const char* label;
    const char* before; // nullptr: no file yet
    std::u16string section;
    std::u16string key;
    std::u16string value;
    const char* after;
};

// Lines are written with CRLF. Replacing a key keeps its spelling and its place. A new key goes
// after the last key of its section, ahead of the blank line. Each CR or LF in a value becomes a
// space, so "\r\n" turns into two spaces.
const TWriteCase kWriteCases[] = {
    {"new file", nullptr, u"main", u"key", u"v", "[main]\r\nkey=v\r\n"},
    {"replace in place keeps spelling, comments and order",
     "; settings\r\n[Main]\r\nServer_Type=1\r\n; note\r\nfast_close=1\r\n", u"main", u"server_type", u"0",
     "; settings\r\n[Main]\r\nServer_Type=0\r\n; note\r\nfast_close=1\r\n"},
    {"new key after the last key of its section", "[main]\r\na=1\r\nb=2\r\n\r\n[other]\r\nc=3\r\n", u"main",
     u"n", u"9", "[main]\r\na=1\r\nb=2\r\nn=9\r\n\r\n[other]\r\nc=3\r\n"},
    {"new key in an empty section goes right after its header", "[main]\r\n[other]\r\nc=3\r\n", u"main", u"k",
     u"v", "[main]\r\nk=v\r\n[other]\r\nc=3\r\n"},
    {"new section at the end", "[main]\r\na=1\r\n", u"other", u"k", u"v",
     "[main]\r\na=1\r\n[other]\r\nk=v\r\n"},
    {"file without final line break", "[main]\r\na=1", u"main", u"b", u"2", "[main]\r\na=1\r\nb=2\r\n"},
    {"only the first of duplicate keys changes", "[main]\r\nk=1\r\nk=2\r\n", u"main", u"k", u"3",
     "[main]\r\nk=3\r\nk=2\r\n"},
    {"line feed in value becomes a space", "[main]\r\nname=a\r\n", u"main", u"name",
     u"evil\r\n[main]\r\nswf=x", "[main]\r\nname=evil  [main]  swf=x\r\n"},
    {"chinese value in code page 936", nullptr, u"main", u"name", u"中文。",
     "[main]\r\nname=\xD6\xD0\xCE\xC4\xA1\xA3\r\n"},
};

TEST_F(IniFileTest, WritesLikeTheProfileFunctions)
{
    int n = 0;
    for (const auto& c : kWriteCases)
    {
        // Each case gets its own file name, so no case sees another's output. When before is null
        // the path is left uncreated.
        const std::string name = "w" + std::to_string(n++) + ".ini";
        std::u16string file = m_folder.Path16() + qm::Utf8ToUtf16(name);
        if (c.before)
            file = File(c.before, name);
        ASSERT_TRUE(qm::ini::WriteString(file, c.section, c.key, c.value)) << c.label;
        EXPECT_EQ(m_folder.Read(name), c.after) << c.label;
    }
}

TEST_F(IniFileTest, InjectedLineBreakCannotAddKeys)
{
    const auto file = m_folder.Path16() + u"record.ini";
    // The literal "%0A" stays as text, while the real "\n" becomes a space and adds no swf key.
    ASSERT_TRUE(qm::ini::WriteString(file, u"main", u"name", u"game%0A\nswf=../../evil.swf"));
    EXPECT_EQ(qm::ini::ReadString(file, u"main", u"swf", u"none"), u"none");
    EXPECT_EQ(qm::ini::ReadString(file, u"main", u"name", u""), u"game%0A swf=../../evil.swf");
}

TEST_F(IniFileTest, ChineseNamesRoundTrip)
{
    const auto file = m_folder.Path16() + u"cn.ini";
    const std::u16string name = u"超级玛丽 小游戏_2。";
    ASSERT_TRUE(qm::ini::WriteString(file, u"main", u"name", name));
    EXPECT_EQ(qm::ini::ReadString(file, u"main", u"name", u""), name);
}

TEST_F(IniFileTest, Utf16FilesStayUtf16)
{
    std::string content = "\xFF\xFE";
    // Builds little-endian UTF-16 after the FF FE mark, with the low byte of each code unit first.
    for (char16_t c : std::u16string(u"[main]\r\nname=游戏\r\n"))
    {
        content.push_back(static_cast<char>(c & 0xFF));
        content.push_back(static_cast<char>(c >> 8));
    }
    const auto file = File(content, "wide.ini");
    EXPECT_EQ(qm::ini::ReadString(file, u"main", u"name", u""), u"游戏");
    ASSERT_TRUE(qm::ini::WriteString(file, u"main", u"time", u"5"));
    const std::string after = m_folder.Read("wide.ini");
    ASSERT_GE(after.size(), 2u);
    // After the write the mark is still there and both keys read back, so the file was rewritten
    // as UTF-16.
    EXPECT_EQ(after.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(qm::ini::ReadString(file, u"main", u"name", u""), u"游戏");
    EXPECT_EQ(qm::ini::ReadString(file, u"main", u"time", u""), u"5");
}

TEST_F(IniFileTest, WriteFailsInAMissingFolderAndCreatesNothing)
{
    const auto file = m_folder.Path16() + u"missing/sub/x.ini";
    EXPECT_FALSE(qm::ini::WriteString(file, u"main", u"k", u"v"));
    // Not even the first missing folder may be created.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() + "missing"));
}

TEST_F(IniFileTest, WritesLeaveNoTemporaryFilesBehind)
{
    const auto file = m_folder.Path16() + u"clean.ini";
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(qm::ini::WriteString(file, u"main", u"k", qm::Utf8ToUtf16(std::to_string(i))));
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
    {
        (void)entry;
        ++entries;
    }
    // Only clean.ini may remain, so no temporary file from the 20 writes is left in the folder.
    EXPECT_EQ(entries, 1);
}

TEST_F(IniFileTest, ConcurrentWritersLoseNoKey)
{
    const auto file = m_folder.Path16() + u"shared.ini";
    constexpr int kRounds = 150;
    // Round i writes key prefix + (i % 10) with value i, so each thread writes its ten keys 15
    // times.
    auto writer = [&](const std::u16string& prefix)
    {
        for (int i = 0; i < kRounds; ++i)
            qm::ini::WriteString(file, u"main", prefix + qm::Utf8ToUtf16(std::to_string(i % 10)),
                                 qm::Utf8ToUtf16(std::to_string(i)));
    };
    std::thread a(writer, u"a");
    std::thread b(writer, u"b");
    a.join();
    b.join();
    for (int k = 0; k < 10; ++k)
    {
        const auto suffix = qm::Utf8ToUtf16(std::to_string(k));
        // The last round that wrote key k wrote kRounds - 10 + k.
        const auto last = qm::Utf8ToUtf16(std::to_string(kRounds - 10 + k));
        // "lost" means that key vanished, overwritten by the other thread's copy of the file.
        EXPECT_EQ(qm::ini::ReadString(file, u"main", u"a" + suffix, u"lost"), last);
        EXPECT_EQ(qm::ini::ReadString(file, u"main", u"b" + suffix, u"lost"), last);
    }
}

TEST_F(IniFileTest, ReplacedFileKeepsItsPermissions)
{
    const auto file = File("[main]\r\nk=1\r\n", "perm.ini");
    // 0640 is set on purpose so the check shows the mode survives the rewrite.
    std::filesystem::permissions(m_folder.Path() + "perm.ini", std::filesystem::perms(0640));
    ASSERT_TRUE(qm::ini::WriteString(file, u"main", u"k", u"2"));
    EXPECT_EQ(std::filesystem::status(m_folder.Path() + "perm.ini").permissions(),
              std::filesystem::perms(0640));
}

} // namespace
