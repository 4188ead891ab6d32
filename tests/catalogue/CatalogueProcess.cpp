/*
 * Runs the catalogue program as a child process for the tests and talks to it over HTTP. Children
 * are started with fork and execv, their standard output sent to a pipe or /dev/null;
 * GCatalogueProcess reads the first output line to learn the port, and its destructor stops the
 * child with SIGTERM, falling back to SIGKILL. WaitFor polls waitpid without blocking, so every
 * wait has a time limit. Fetch wraps one libcurl easy request, collecting the body and lower-cased
 * headers through two callbacks.
 */
#include "CatalogueProcess.h"

#include <cctype>
#include <chrono>
#include <csignal>
#include <curl/curl.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qm::test
{

namespace
{

/// Waits for the child to end, at most the given time; the wait status or -1.
int WaitFor(pid_t pid, std::chrono::milliseconds limit)
{
    // Checks every 20 ms; returns -1 both on timeout and when waitpid fails, for example for a
    // child already reaped.
    auto until = std::chrono::steady_clock::now() + limit;
    while (true)
    {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        if (done < 0 || std::chrono::steady_clock::now() >= until)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

pid_t Spawn(const std::vector<std::string>& args, int stdoutFd)
{
    std::vector<std::string> all = {CatalogueProgram()};
    all.insert(all.end(), args.begin(), args.end());
    return SpawnProgram(all, stdoutFd);
}

// libcurl passes size * count bytes per call; returning fewer would make it abort the transfer.
size_t CollectBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Called once per header line; lines without a colon, such as the status line and the closing
// blank line, are skipped. Example: "Content-Type: text/html\r\n" is stored as content-type ->
// text/html. A value of only blanks ends up empty, since find_last_not_of gives npos and npos + 1
// wraps to 0.
size_t CollectHeader(char* data, size_t size, size_t count, void* user)
{
    std::string line(data, size * count);
    size_t colon = line.find(':');
    if (colon != std::string::npos)
    {
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t\r\n") + 1);
        (*static_cast<std::map<std::string, std::string>*>(user))[name] = value;
    }
    return size * count;
}

// Fetch holds one of these as a function-local static, so libcurl's global set-up happens on the
// first request and its cleanup at program exit.
struct TCurlGlobal
{
    TCurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~TCurlGlobal() { curl_global_cleanup(); }
};

} // namespace

pid_t SpawnProgram(std::vector<std::string> args, int stdoutFd)
{
    // argv points into args, a copy owned by this call, and is built before fork, so the child
    // only redirects its output and calls execv.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    // In the child, stdout becomes stdoutFd or /dev/null; if execv returns, _exit(127) ends the
    // child without running the parent's exit handlers, and the parent sees exit code 127.
    if (pid == 0)
    {
        if (stdoutFd >= 0)
            ::dup2(stdoutFd, STDOUT_FILENO);
        else
        {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string CatalogueProgram()
{
    return QUILLMOOR_CATALOGUE_PROGRAM;
}

std::string SampleCatalogue()
{
    return QUILLMOOR_SAMPLE_CATALOGUE_DIR;
}

GCatalogueProcess::GCatalogueProcess(const std::vector<std::string>& extraArgs)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {"--port", "0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // The child's stdout is the pipe's write end; closing the parent's copy lets read return 0
    // once the child closes its own or exits, which ends the loop below early.
    m_pid = Spawn(args, fds[1]);
    ::close(fds[1]);

    // The first line is "listening on ADDR:PORT".
    std::string line;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Reads until a newline arrives or 15 s pass; poll waits at most 200 ms, so the deadline is
    // checked even while the child is silent.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until)
    {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char buffer[256];
        ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        line.append(buffer, static_cast<size_t>(got));
    }
    ::close(fds[0]); // later output goes to a closed pipe; the server ignores SIGPIPE
    line = line.substr(0, line.find('\n'));
    const std::string prefix = "listening on ";
    size_t colon = line.rfind(':');
    if (line.rfind(prefix, 0) == 0 && colon != std::string::npos)
        m_port = std::atoi(line.c_str() + colon + 1);
}

GCatalogueProcess::~GCatalogueProcess()
{
    // StopWith returns -1 when the child did not end within 10 s; the child is then killed and
    // reaped with a blocking wait.
    if (m_pid > 0 && StopWith(SIGTERM) == -1)
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

int GCatalogueProcess::StopWith(int signal)
{
    if (m_pid <= 0)
        return -1;
    ::kill(m_pid, signal);
    int status = WaitFor(m_pid, std::chrono::seconds(10));
    // m_pid is cleared only once the child is reaped, so a later StopWith or the destructor does
    // not signal it again.
    if (status != -1)
        m_pid = -1;
    return status;
}

std::string GCatalogueProcess::Url(const std::string& host, const std::string& path) const
{
    return "http://" + host + ":" + std::to_string(m_port) + path;
}

std::string GCatalogueProcess::Host(const std::string& name) const
{
    return name + ":" + std::to_string(m_port);
}

int RunCatalogueToExit(const std::vector<std::string>& args)
{
    pid_t pid = Spawn(args, -1);
    int status = WaitFor(pid, std::chrono::seconds(10));
    if (status == -1)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    // A child ended by a signal gives -1, the same as a timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

THttpReply Fetch(const std::string& method, const std::string& url, const std::string& hostHeader,
                 const std::string& body)
{
    static TCurlGlobal global;
    THttpReply reply;
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return reply;
    curl_slist* headers = nullptr;
    if (!hostHeader.empty())
        headers = curl_slist_append(headers, ("Host: " + hostHeader).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from installing signal handlers or raising signals during the transfer.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    if (method == "POST")
    {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // POSTFIELDS keeps only the pointer, so body must outlive curl_easy_perform, which it does
        // as a parameter of this call; the explicit size lets the body hold NUL bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    else if (method == "HEAD")
    {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    }
    else if (method != "GET")
    {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    reply.transferred = curl_easy_perform(curl) == CURLE_OK;
    // status stays 0 when no response arrived; transferred is false on any libcurl error, the 20 s
    // timeout included.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

std::string OwnNavigationMarker()
{
    // Appending '\0' as a char keeps the NUL in the string, which a literal passed as const char*
    // would drop; 25 characters plus it make the 26 bytes.
    return std::string("LD_ZUZUUL_DQVCNCZSWEYXGT1") + '\0';
}

} // namespace qm::test
