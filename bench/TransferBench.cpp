// Compares a download through GThreadDownload with the curl command-line tool
// on the same file from a loopback server.
//
//   transfer_bench serve FILE            serve FILE as /file on a free port
//                                        (prints the port, stops at end of stdin)
//   transfer_bench fetch URL OUT         one download with GThreadDownload
//   transfer_bench compare URL OUT RUNS  alternate fetch and curl RUNS times each,
//                                        print median wall and CPU times

#include "net/HttpTransfer.h"
#include "net/ThreadDownload.h"
#include "platform/Text.h"
#include "tests/support/HttpTestServer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The process environment, handed to each spawned child so curl and this program's fetch mode run
// with the caller's settings.
extern char** environ;

namespace
{

// Turns the download's callbacks into a blocking wait: progress and error reports are dropped, and
// only OnFinished records the outcome and wakes the waiter.
class GFinishWaiter : public qm::GThreadDownloadCallBack
{
public:
    void OnProgress(uint32_t, uint32_t) override {}
    void OnError(std::u16string) override {}
    void OnFinished(bool success, std::u16string) override
    {
        // The flag and result are written under the mutex, so Wait reads them consistently
        // whichever thread calls OnFinished.
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_success = success;
        m_changed.notify_all();
    }
    bool Wait()
    {
        std::unique_lock lock(m_mutex);
        // The predicate covers a finish that happens before Wait starts and spurious wakeups; Wait
        // returns the success value from the one finish.
        m_changed.wait(lock, [this] { return m_done; });
        return m_success;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_success = false;
};

// The file's size comes from stat and goes into the response. The port is printed with endl, which
// flushes it, so a reader on the pipe sees it at once. The server then lives until standard input
// reaches its end.
int Serve(const std::string& file)
{
    struct stat info
    {
    };
    if (::stat(file.c_str(), &info) != 0)
    {
        std::cerr << "cannot read " << file << "\n";
        return 1;
    }
    qm::test::GHttpTestServer server;
    server.Serve("/file", qm::test::TResponse::File(file, static_cast<uint64_t>(info.st_size)));
    std::cout << server.Port() << std::endl;
    std::string line;
    while (std::getline(std::cin, line))
    {
    }
    return 0;
}

// The child side of compare: one download, then exit code 0 on success and 1 otherwise, which Run
// checks.
int Fetch(const std::string& url, const std::string& out)
{
    qm::InitHttp();
    GFinishWaiter waiter;
    qm::GThreadDownload task(&waiter);
    task.Start(qm::Utf8ToUtf16(url), qm::Utf8ToUtf16(out));
    return waiter.Wait() ? 0 : 1;
}

struct TSample
{
    double wall = 0; ///< seconds
    double cpu = 0;  ///< user + system seconds
};

// Example: 2 s and 500000 µs give 2.5.
double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

/// Runs a program to its end and measures it.
TSample Run(const std::vector<std::string>& arguments, const std::string& out, off_t expected)
{
    ::unlink(out.c_str());
    // The pointers point into the strings of arguments, which outlive the spawn; the array ends
    // with the null entry that exec-style calls require.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The clock starts before the spawn, so wall time includes the program's own start-up.
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    {
        std::cerr << "cannot start " << arguments[0] << "\n";
        std::exit(1);
    }
    int status = 0;
    // wait4 reports the resource use of this child alone; user plus system time gives its CPU
    // seconds.
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    TSample sample;
    sample.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    sample.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    struct stat info
    {
    };
    // A signal, a non-zero exit, a missing output or a size other than expected ends the whole
    // benchmark with exit code 1, so no failed run is counted. Unlinking before and after keeps a
    // stale file from passing the size check.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || ::stat(out.c_str(), &info) != 0 ||
        info.st_size != expected)
    {
        std::cerr << arguments[0] << " failed\n";
        std::exit(1);
    }
    ::unlink(out.c_str());
    return sample;
}

// Sorts a copy. An odd count takes the middle value, and an even count takes the mean of the two
// middle ones, e.g. {1, 3, 5, 9} gives 4.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// self is argv[0], so this program reruns itself in fetch mode, and both sides are timed as
// separate processes, start-up included.
int Compare(const std::string& self, const std::string& url, const std::string& out, int runs, off_t expected)
{
    std::vector<double> ourWall, ourCpu, curlWall, curlCpu;
    // One untimed round of each warms the page cache and the programs.
    Run({self, "fetch", url, out}, out, expected);
    Run({"curl", "-s", "-f", "-o", out, url}, out, expected);
    for (int i = 0; i < runs; ++i)
    {
        // Alternate which one goes first so drift hits both alike.
        const bool oursFirst = i % 2 == 0;
        for (int turn = 0; turn < 2; ++turn)
        {
            // An even i runs ours on turn 0 and curl on turn 1; an odd i does the reverse.
            if ((turn == 0) == oursFirst)
            {
                const TSample s = Run({self, "fetch", url, out}, out, expected);
                ourWall.push_back(s.wall);
                ourCpu.push_back(s.cpu);
            }
            else
            {
                const TSample s = Run({"curl", "-s", "-f", "-o", out, url}, out, expected);
                curlWall.push_back(s.wall);
                curlCpu.push_back(s.cpu);
            }
        }
        std::printf("run %2d  quillmoor %.3f s wall %.3f s cpu   curl %.3f s wall %.3f s cpu\n", i + 1,
                    ourWall.back(), ourCpu.back(), curlWall.back(), curlCpu.back());
    }
    const double ow = Median(ourWall), oc = Median(ourCpu), cw = Median(curlWall), cc = Median(curlCpu);
    // expected is in bytes, e.g. 104857600 prints as 100 MiB.
    std::printf("\nmedian of %d runs (%.0f MiB)\n", runs, static_cast<double>(expected) / (1024.0 * 1024.0));
    std::printf("  quillmoor  wall %.3f s  cpu %.3f s\n", ow, oc);
    std::printf("  curl       wall %.3f s  cpu %.3f s\n", cw, cc);
    // A ratio above 1 means this client took longer or used more CPU than curl.
    std::printf("  ratio      wall %.3f    cpu %.3f   (quillmoor / curl)\n", ow / cw, oc / cc);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve" && argc == 3)
        return Serve(argv[2]);
    if (mode == "fetch" && argc == 4)
        return Fetch(argv[2], argv[3]);
    // SIZE is the expected byte count that every output must match.
    if (mode == "compare" && argc == 6)
        return Compare(argv[0], argv[2], argv[3], std::atoi(argv[4]), std::atoll(argv[5]));
    std::cerr << "usage: transfer_bench serve FILE | fetch URL OUT | compare URL OUT RUNS SIZE\n";
    return 2;
}
