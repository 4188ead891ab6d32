/*
 * Tests two things: which strings WebAddressForHandOver turns into a web address, and how
 * GXdgDefaultHandler starts its launcher. The fixture writes a shell script that stands in for the
 * launcher. The script records its arguments, whether it inherited a probe descriptor, and where
 * its standard streams point, then writes its process id and stays alive. Each test calls Open,
 * waits for that id through WaitForLauncher, and then reads back what the launcher recorded.
 * TearDown ends the launcher by that id.
 */
#include "platform/DefaultHandler.h"

#include "platform/Text.h"
#include "platform/XdgDefaultHandler.h"
#include "tests/support/TempFolder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

using qm::test::GEnvironmentGuard;
using qm::test::GTempFolder;

TEST(WebAddressForHandOverTest, OnlyWebAddressesWithAHost)
{
    const std::pair<std::u16string, std::optional<std::u16string>> cases[] = {
        {u"http://h/x", u"http://h/x"},
        {u"https://h/x?y=1#z", u"https://h/x?y=1#z"},
        {u"http://h", u"http://h"},
        {u"HTTP://H/X", u"http://H/X"},
        {u"hTTpS://h/", u"https://h/"},
        {u"  http://h/x", u"http://h/x"},
        {u"\t\r\nhttp://h/x \x7F", u"http://h/x"},
        {u"http://h/游戏", u"http://h/游戏"},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"about:blank", std::nullopt},
        {u"file:///etc/passwd", std::nullopt},
        {u"javascript:alert(1)", std::nullopt},
        {u" javascript:alert(1)", std::nullopt},
        {u"mailto:a@b", std::nullopt},
        {u"ftp://h/", std::nullopt},
        {u"/usr/bin/xterm", std::nullopt},
        {u"xterm", std::nullopt},
        {u"-http://h", std::nullopt},
        {u"http:", std::nullopt},
        {u"http:x", std::nullopt},
        {u"http:/x", std::nullopt},
        {u"http://", std::nullopt},
        {u"http:///etc/passwd", std::nullopt},
        {u"http://\\h", std::nullopt},
        {u"http://?x", std::nullopt},
        {u"http://#x", std::nullopt},
        {u"http:\\\\h\\x", std::nullopt},
        {u"https ://h", std::nullopt},
        {u"http://h/a b", std::nullopt},
        {u"http://h/a\tb", std::nullopt},
        // Non-ASCII letters never count as the scheme's letters.
        {u"http\u0131://h", std::nullopt},
        {u"\u0131ttp://h", std::nullopt},
    };
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(qm::WebAddressForHandOver(address), expected) << qm::Utf16ToUtf8(address);
}

/// A launcher script in a temporary folder that records its arguments, its
/// process id and what it inherited, then stays alive until it is ended.
class XdgDefaultHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every record is first written to a .tmp name and then renamed, so a reader never sees
        // half a file. The pid file comes last, so once it exists all the other records are
        // complete. exec keeps the same process id for sleep, which lets TearDown end it.
        m_script =
            m_folder.Write("fake-open", "#!/bin/sh\n"
                                        "dir=$(dirname \"$0\")\n"
                                        "if [ -e /proc/$$/fd/$QM_PROBE_FD ]; then inherited=yes; "
                                        "else inherited=no; fi\n"
                                        "printf '%s\\n' \"$@\" > \"$dir/args.tmp\"\n"
                                        "echo \"$inherited\" > \"$dir/fd.tmp\"\n"
                                        "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                                        "echo \"$streams\" > \"$dir/stdin.tmp\"\n"
                                        "mv \"$dir/args.tmp\" \"$dir/args\"\n"
                                        "mv \"$dir/fd.tmp\" \"$dir/fd\"\n"
                                        "mv \"$dir/stdin.tmp\" \"$dir/stdin\"\n"
                                        "echo $$ > \"$dir/pid.tmp\"\n"
                                        "mv \"$dir/pid.tmp\" \"$dir/pid\"\n"
                                        "exec sleep 120\n");
        ASSERT_EQ(::chmod(m_script.c_str(), 0700), 0);
    }

    // m_launcherPid stays 0 unless WaitForLauncher found a pid, so a test that never started a
    // launcher sends no signal.
    void TearDown() override
    {
        // End the launcher we started (by its own process id).
        if (m_launcherPid > 0)
            ::kill(m_launcherPid, SIGTERM);
    }

    /// Waits for the launcher's process id file (the script writes it last).
    pid_t WaitForLauncher()
    {
        // Polls at most 2000 times at 5 ms, which is about ten seconds before giving up.
        for (int i = 0; i < 2000 && m_folder.Read("pid").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::string text = m_folder.Read("pid");
        // 0 means the launcher never wrote its id; callers assert a positive value.
        m_launcherPid = text.empty() ? 0 : static_cast<pid_t>(std::stoi(text));
        return m_launcherPid;
    }

    GTempFolder m_folder;
    std::string m_script;
    pid_t m_launcherPid = 0;
};

/// The parent process id of a process, from /proc.
pid_t ParentOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may itself hold spaces or ')', so the last ')' is searched
    // for. After it come a space, the state letter and another space, so close + 4 is the parent
    // id. For example, "7 (sh) S 1 ..." has ')' at index 5 and substr(9) starts with "1".
    size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    // ") S PPID ..."
    return static_cast<pid_t>(std::stoi(stat.substr(close + 4)));
}

TEST_F(XdgDefaultHandlerTest, StartsTheLauncherDetachedAndReturnsAtOnce)
{
    // The descriptor number goes into QM_PROBE_FD, and the script checks /proc/$$/fd/N for it. The
    // expected "no" shows the handler kept it out of the launcher.
    int probe = ::open("/dev/null", O_RDONLY); // inheritable on purpose
    ASSERT_GE(probe, 0);
    GEnvironmentGuard probeFd("QM_PROBE_FD", std::to_string(probe).c_str());

    // The extra argument "open" is passed ahead of the address, which is why it is the first line
    // recorded in args.
    qm::GXdgDefaultHandler handler({m_script, "open"});
    EXPECT_EQ(handler.ResolvedProgram(), m_script);
    EXPECT_TRUE(handler.Open(u"HTTP://example.test/游戏?a=1&b=%20"));
    ::close(probe);

    pid_t launcher = WaitForLauncher();
    ASSERT_GT(launcher, 0);
    // Open returned while the launcher still runs: it did not wait for it.
    EXPECT_EQ(::kill(launcher, 0), 0);
    // Not our child (nor a zombie left to us): the middle process was reaped.
    EXPECT_NE(ParentOf(launcher), ::getpid());
    // A session id equal to the pid means the launcher leads its own session.
    EXPECT_EQ(::getsid(launcher), launcher);
    errno = 0;
    // ECHILD from waitpid(-1) means this process has no children at all, live or zombie.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    EXPECT_EQ(m_folder.Read("args"), "open\nhttp://example.test/游戏?a=1&b=%20\n");
    EXPECT_EQ(m_folder.Read("fd"), "no\n");
    EXPECT_EQ(m_folder.Read("stdin"), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST_F(XdgDefaultHandlerTest, WorksWithTheStandardStreamsClosed)
{
    // The pipe and /dev/null then land on descriptors 0 to 2 and must survive
    // the redirections. Nothing may print until the streams are back.
    int saved[3];
    for (int fd = 0; fd < 3; ++fd)
    {
        // Copies are placed at 10 or above so they stay clear of descriptors 0 to 2, and
        // close-on-exec keeps them out of the launcher.
        saved[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
        ASSERT_GE(saved[fd], 0);
    }
    GEnvironmentGuard probeFd("QM_PROBE_FD", "0");
    qm::GXdgDefaultHandler handler({m_script});
    for (int fd = 0; fd < 3; ++fd)
        ::close(fd);
    bool opened = handler.Open(u"http://example.test/closed");
    // The streams are restored before any EXPECT runs, because the outcome was only stored in
    // opened.
    for (int fd = 0; fd < 3; ++fd)
    {
        ::dup2(saved[fd], fd);
        ::close(saved[fd]);
    }

    EXPECT_TRUE(opened);
    ASSERT_GT(WaitForLauncher(), 0);
    EXPECT_EQ(m_folder.Read("args"), "http://example.test/closed\n");
    EXPECT_EQ(m_folder.Read("stdin"), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST_F(XdgDefaultHandlerTest, FindsTheLauncherInPath)
{
    const char* inherited = std::getenv("PATH");
    // The nonexistent entry comes first so the search must skip it. The real PATH, or a fallback,
    // is kept so the script can still find dirname, mv, readlink and sleep.
    GEnvironmentGuard path(
        "PATH",
        ("/nonexistent:" + m_folder.Path() + ":" + (inherited ? inherited : "/usr/bin:/bin")).c_str());
    EXPECT_EQ(qm::FindExecutable("fake-open"), m_folder.Path() + "fake-open");
    qm::GXdgDefaultHandler handler({"fake-open"});
    EXPECT_TRUE(handler.Open(u"https://example.test/"));
    ASSERT_GT(WaitForLauncher(), 0);
    EXPECT_EQ(m_folder.Read("args"), "https://example.test/\n");
}

TEST_F(XdgDefaultHandlerTest, RefusesEverythingButWebAddresses)
{
    qm::GXdgDefaultHandler handler({m_script});
    // None of these may start the launcher; the args checked afterwards hold only the later web
    // address.
    for (const char16_t* address : {u"file:///etc/passwd", u"about:blank", u"", u"/bin/sh", u"javascript:x"})
        EXPECT_FALSE(handler.Open(address)) << qm::Utf16ToUtf8(address);
    // The next web address is the first thing the launcher ever sees.
    EXPECT_TRUE(handler.Open(u"http://example.test/after"));
    ASSERT_GT(WaitForLauncher(), 0);
    EXPECT_EQ(m_folder.Read("args"), "http://example.test/after\n");
}

TEST_F(XdgDefaultHandlerTest, ALauncherThatCannotStartIsReported)
{
    const std::string notExecutable = m_folder.Write("plain", "#!/bin/sh\nexit 0\n");
    const std::string badInterpreter = m_folder.Write("bad", "#!/nonexistent/interpreter\n");
    ASSERT_EQ(::chmod(badInterpreter.c_str(), 0700), 0);
    // A missing file, a file without the execute bit, a folder, a script whose interpreter does
    // not exist, an empty command and a name not found in PATH; Open must return false for each.
    const std::vector<std::string> launchers[] = {
        {m_folder.Path() + "missing"}, {notExecutable}, {m_folder.Path()}, {badInterpreter}, {},
        {"no-such-launcher-qm"},
    };
    for (const auto& launcher : launchers)
    {
        qm::GXdgDefaultHandler handler(launcher);
        EXPECT_FALSE(handler.Open(u"http://example.test/"))
            << (launcher.empty() ? "(none)" : launcher.front());
    }
    // The failed starts must leave no child or zombie behind.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace
