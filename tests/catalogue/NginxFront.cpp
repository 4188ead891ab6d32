/*
 * Starts a private nginx in front of an already running catalogue server, for tests. The
 * constructor asks the catalogue program to print an nginx configuration for a free loopback port
 * and a cache inside its own temporary prefix, and writes that to site.conf. It then forks bash on
 * the private nginx script and polls until the port accepts connections, the child ends, or 15 s
 * pass. Port stays 0 on any failure, and Problem says why. The destructor stops the child with
 * SIGTERM, then SIGKILL.
 */
#include "NginxFront.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qm::test
{
namespace
{

// True only when something accepts a TCP connection on the loopback port right now; the
// constructor uses it as its readiness probe, and the socket is closed either way.
bool Connects(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

/// Runs a program and returns what it printed on stdout (empty on failure).
std::string Output(const std::vector<std::string>& args)
{
    int fds[2];
    // The write end goes to SpawnProgram as the child's output; marking the read end close-on-exec
    // keeps the child from holding it.
    if (::pipe(fds) != 0)
        return {};
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const pid_t pid = SpawnProgram(args, fds[1]);
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Output is thrown away unless the program exited normally with status 0, so partial output
    // followed by exit 1 still yields an empty string, which the constructor treats as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

} // namespace

bool NginxInstalled()
{
    // Only these fixed paths are checked for an executable file; PATH is not searched.
    for (const char* path : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
    {
        if (::access(path, X_OK) == 0)
            return true;
    }
    return false;
}

// Binding to port 0 lets the kernel pick a free port, which getsockname reads back; the result is
// 0 if either call fails. The socket is closed before returning.
int FreeLoopbackPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

GNginxFront::GNginxFront(const GCatalogueProcess& server, const std::vector<std::string>& catalogueArgs)
{
    // With no server port there is nothing to proxy, so the constructor stops before picking a
    // port, and m_port stays 0.
    if (server.Port() == 0)
    {
        m_problem = "the catalogue server did not start";
        return;
    }
    const int port = FreeLoopbackPort();
    std::vector<std::string> args = {CatalogueProgram()};
    args.insert(args.end(), catalogueArgs.begin(), catalogueArgs.end());
    // The server's own options come first, then its port and the listen address and cache folder,
    // so the printed configuration matches how the server was started.
    args.insert(args.end(),
                {"--port", std::to_string(server.Port()), "--print-nginx-config", "--nginx-listen",
                 "127.0.0.1:" + std::to_string(port), "--nginx-cache", m_prefix.Path() + "cache"});
    const std::string site = Output(args);
    if (site.empty())
    {
        m_problem = "--print-nginx-config failed";
        return;
    }
    m_prefix.Write("site.conf", site);

    // Every string the child needs is built before fork, so the child only execs with prepared
    // values.
    std::string script = QUILLMOOR_PRIVATE_NGINX_SCRIPT;
    std::string prefix = m_prefix.Path() + "nginx";
    std::string siteFile = m_prefix.Path() + "site.conf";
    std::string log = m_prefix.Path() + "run.log";
    m_pid = ::fork();
    if (m_pid == 0)
    {
        // The child sends both stdout and stderr to a fresh run.log; _exit(127) is reached only if
        // execl fails.
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execl("/bin/bash", "bash", script.c_str(), prefix.c_str(), siteFile.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until)
    {
        if (Connects(port))
        {
            m_port = port;
            return;
        }
        // A reaped child means nginx ended early; clearing m_pid keeps the destructor from
        // signalling a reused pid, and both logs go into the problem text.
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
        {
            m_pid = -1;
            m_problem = "nginx ended: " + m_prefix.Read("run.log") + m_prefix.Read("nginx/error.log");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // On timeout m_pid is kept, so the destructor still stops whatever was started.
    m_problem = "nginx did not listen within 15 s";
}

GNginxFront::~GNginxFront()
{
    // Nothing to stop when fork was never reached or failed (-1), or when the child was already
    // reaped.
    if (m_pid <= 0)
        return;
    // SIGTERM: nginx's fast stop; its workers go with the master.
    ::kill(m_pid, SIGTERM);
    // Polls for up to 10 s after SIGTERM; if nginx has not exited by then, SIGKILL and a blocking
    // waitpid make sure the child is reaped.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until)
    {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}

std::string GNginxFront::Problem() const
{
    return m_problem;
}

std::string GNginxFront::SiteConfig() const
{
    return m_prefix.Read("site.conf");
}

} // namespace qm::test
