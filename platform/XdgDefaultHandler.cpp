#include "platform/XdgDefaultHandler.h"

#include "platform/Text.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qm
{
namespace
{

constexpr char kDefaultSearchPath[] = "/usr/local/bin:/usr/bin:/bin";

bool IsExecutableFile(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

/// Closes the descriptors from..to (to < 0: all above from). Only
/// async-signal-safe calls: this runs between fork and exec.
void CloseDescriptors(int from, int to, int limit)
{
    if (to >= 0 && from > to)
        return;
    if (::close_range(static_cast<unsigned>(from), to < 0 ? ~0u : static_cast<unsigned>(to), 0) == 0)
        return;
    int last = to < 0 || to >= limit ? limit - 1 : to;
    for (int fd = from; fd <= last; ++fd)
        ::close(fd);
}

/// The grandchild: a session of its own, quiet standard streams, default
/// signal handling, then the launcher. On failure it reports errno through
/// the pipe (closed on a successful exec) and ends.
[[noreturn]] void RunLauncher(const char* program, char* const* argv, int devNull, int report, int limit)
{
    ::setsid();
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard
    {
    };
    standard.sa_handler = SIG_DFL;
    ::sigemptyset(&standard.sa_mask);
    ::sigaction(SIGPIPE, &standard, nullptr);
    // With a standard stream closed in this process the pipe or /dev/null may
    // sit on 0..2: move them out of the way of the redirections (a dup2 onto
    // itself would also keep the close-on-exec flag).
    if (report < 3)
        report = ::fcntl(report, F_DUPFD_CLOEXEC, 3);
    if (report < 0)
        ::_exit(127);
    if (devNull >= 0 && devNull < 3)
        devNull = ::fcntl(devNull, F_DUPFD_CLOEXEC, 3);
    if (devNull >= 0)
    {
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
    }
    CloseDescriptors(3, report - 1, limit);
    CloseDescriptors(report + 1, -1, limit);
    ::execve(program, argv, environ);
    int error = errno;
    ssize_t ignored = ::write(report, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

} // namespace

std::string FindExecutable(const std::string& program)
{
    if (program.empty())
        return {};
    if (program.find('/') != std::string::npos)
        return IsExecutableFile(program) ? program : std::string();
    const char* searchPath = std::getenv("PATH");
    std::string folders = searchPath && *searchPath ? searchPath : kDefaultSearchPath;
    size_t start = 0;
    while (start <= folders.size())
    {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (folder.empty())
            folder = ".";
        std::string candidate = folder.back() == '/' ? folder + program : folder + "/" + program;
        if (IsExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

class GXdgDefaultHandler::TImpl
{
public:
    std::vector<std::string> launcher;
};

GXdgDefaultHandler::GXdgDefaultHandler(std::vector<std::string> launcher) : m_impl(std::make_unique<TImpl>())
{
    m_impl->launcher = std::move(launcher);
}

GXdgDefaultHandler::~GXdgDefaultHandler() = default;

std::string GXdgDefaultHandler::ResolvedProgram() const
{
    return m_impl->launcher.empty() ? std::string() : FindExecutable(m_impl->launcher.front());
}

bool GXdgDefaultHandler::Open(const std::u16string& address)
{
    std::optional<std::u16string> web = WebAddressForHandOver(address);
    if (!web)
        return false;
    std::string program = ResolvedProgram();
    if (program.empty())
        return false;

    // Everything the children need is prepared here: between fork and exec
    // only async-signal-safe calls are allowed (other threads may hold locks).
    std::vector<std::string> arguments = m_impl->launcher;
    arguments.push_back(Utf16ToUtf8(*web));
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    rlimit files{};
    int limit = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                    ? static_cast<int>(files.rlim_cur < 65536 ? files.rlim_cur : 65536)
                    : 1024;

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    pid_t child = ::fork();
    if (child == 0)
    {
        ::close(report[0]);
        pid_t grandchild = ::fork();
        if (grandchild == 0)
            RunLauncher(program.c_str(), argv.data(), devNull, report[1], limit);
        ::_exit(grandchild < 0 ? 1 : 0);
    }

    ::close(report[1]);
    if (devNull >= 0)
        ::close(devNull);
    if (child < 0)
    {
        ::close(report[0]);
        return false;
    }
    // The middle child ends at once; reaping it leaves no zombie, and the
    // launcher is adopted by init (or the session's subreaper).
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // End of file once the launcher has executed (the pipe closes on exec), or
    // the errno of a failed exec.
    int error = 0;
    ssize_t got;
    do
    {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

GDefaultHandler& SystemDefaultHandler()
{
    // xdg-open where it is installed, else GLib's "gio open"; without either
    // the handler starts nothing.
    static GXdgDefaultHandler handler(FindExecutable("xdg-open").empty() && !FindExecutable("gio").empty()
                                          ? std::vector<std::string>{"gio", "open"}
                                          : std::vector<std::string>{"xdg-open"});
    return handler;
}

} // namespace qm
