#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qm::test
{

/// quillmoor-catalogue of this build started as a child process on a free
/// loopback port (--port 0; the port is read from its first output line).
/// The destructor stops it with SIGTERM.
class GCatalogueProcess
{
public:
    explicit GCatalogueProcess(const std::vector<std::string>& extraArgs = {});
    ~GCatalogueProcess();
    GCatalogueProcess(const GCatalogueProcess&) = delete;
    GCatalogueProcess& operator=(const GCatalogueProcess&) = delete;

    /// The port it listens on; 0 when it did not start.
    int Port() const { return m_port; }
    pid_t Pid() const { return m_pid; }
    /// "http://" + host + ":" + port + path.
    std::string Url(const std::string& host, const std::string& path) const;
    /// "www.quillmoor.localhost:" + port, and so on.
    std::string Host(const std::string& name) const;

    /// Sends the signal and waits (at most 10 s) for the exit; returns the
    /// wait status, or -1 when the process did not end in time.
    int StopWith(int signal);

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

/// Runs the program to completion (for usage errors and --help) and returns
/// its exit code; -1 when it did not end within 10 s.
int RunCatalogueToExit(const std::vector<std::string>& args);

/// Starts the program args[0] with the arguments after it, its standard
/// output going to stdoutFd (-1: /dev/null). The process id, or -1.
pid_t SpawnProgram(std::vector<std::string> args, int stdoutFd);

/// The whole file; empty when it cannot be read.
std::string ReadAll(const std::string& path);

/// The program file of this build.
std::string CatalogueProgram();
/// The sample catalogue folder of this build, ending in "/".
std::string SampleCatalogue();

struct THttpReply
{
    bool transferred = false;                   ///< libcurl reported success
    long status = 0;                            ///< HTTP status
    std::map<std::string, std::string> headers; ///< names in lower case
    std::string body;
};

/// One request through libcurl. A non-empty host header replaces the Host of
/// the address; the path is sent as it is (no ".." folding).
THttpReply Fetch(const std::string& method, const std::string& url, const std::string& hostHeader = {},
                 const std::string& body = {});

/// The 26 bytes the client posts with its own navigations.
std::string OwnNavigationMarker();

} // namespace qm::test
