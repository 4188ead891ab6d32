// quillmoor-catalogue: serves a folder of Flash games as a Quillmoor
// catalogue (pages, descriptions, pictures, mirror list, maintenance folder
// and, on the mirror hosts, the movies) on one HTTP port.

#include "catalogue/CatalogueOptions.h"
#include "catalogue/CatalogueSite.h"
#include "catalogue/NginxConfig.h"
#include "catalogue/SiteReloader.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <httplib.h>
#include <mutex>
#include <pthread.h>
#include <thread>

#ifndef QUILLMOOR_SAMPLE_CATALOGUE_DIR
#define QUILLMOOR_SAMPLE_CATALOGUE_DIR "catalogue/sample/"
#endif

namespace
{

using namespace qm::catalogue;

/// Appends one line per request to the log file, flushed at once so that
/// readers see every request that has been answered.
class GRequestLog
{
public:
    bool Open(const std::string& path)
    {
        m_file = std::fopen(path.c_str(), "a");
        return m_file != nullptr;
    }
    ~GRequestLog()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    void Write(const httplib::Request& request)
    {
        if (m_file == nullptr)
            return;
        std::string host = request.get_header_value("Host");
        std::string line = request.method + " " + (host.empty() ? "-" : host) + " " + request.target + " " +
                           std::to_string(request.body.size()) + "\n";
        std::lock_guard<std::mutex> lock(m_mutex);
        std::fputs(line.c_str(), m_file);
        std::fflush(m_file);
    }

private:
    std::FILE* m_file = nullptr;
    std::mutex m_mutex;
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    TOptionsResult parsed = ParseOptions(args, QUILLMOOR_SAMPLE_CATALOGUE_DIR);
    if (!parsed.options)
    {
        std::fprintf(stderr, "quillmoor-catalogue: %s\nTry --help.\n", parsed.error.c_str());
        return 2;
    }
    const TCatalogueOptions& options = *parsed.options;
    if (options.help)
    {
        std::fputs(UsageText(QUILLMOOR_SAMPLE_CATALOGUE_DIR).c_str(), stdout);
        return 0;
    }
    if (options.printNginxConfig)
    {
        // nginx reads the data folder from its own working folder: make it absolute.
        TCatalogueOptions absolute = options;
        std::error_code error;
        std::filesystem::path data = std::filesystem::absolute(options.data, error).lexically_normal();
        absolute.data = data.string();
        if (absolute.data.empty() || absolute.data.back() != '/')
            absolute.data += '/';
        TNginxConfig config = MakeNginxConfig(absolute);
        if (config.text.empty())
        {
            std::fprintf(stderr, "quillmoor-catalogue: %s\n", config.error.c_str());
            return 2;
        }
        std::fputs(config.text.c_str(), stdout);
        return 0;
    }

    TSiteOptions siteOptions;
    siteOptions.dataFolder = qm::Utf8ToUtf16(options.data);
    siteOptions.catalogueHost = options.host;
    siteOptions.version = options.version;
    siteOptions.loadAddress = options.loadAddress;
    siteOptions.mirrors = options.mirrors;
    GSiteReloader sites(
        siteOptions, [](const std::string& problem)
        { std::fprintf(stderr, "quillmoor-catalogue: games.txt %s (left out)\n", problem.c_str()); });
    if (!sites.Loaded())
    {
        std::fprintf(stderr, "quillmoor-catalogue: no games.txt in %s\n", options.data.c_str());
        return 1;
    }

    GRequestLog log;
    if (!options.log.empty() && !log.Open(options.log))
    {
        std::fprintf(stderr, "quillmoor-catalogue: cannot open the log file %s\n", options.log.c_str());
        return 1;
    }

    // SIGINT and SIGTERM are taken by a watcher thread (every thread started
    // from here on inherits the blocked mask), which stops the server.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    auto handler = [&sites](const httplib::Request& request, httplib::Response& response)
    {
        std::shared_ptr<const GCatalogueSite> site = sites.Current();
        TSiteResponse answer =
            site->Handle({request.method, request.get_header_value("Host"), request.target});
        response.status = answer.status;
        response.set_content(answer.body, answer.contentType.c_str());
    };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);
    server.Patch(".*", handler);
    server.Options(".*", handler);
    server.set_logger([&log](const httplib::Request& request, const httplib::Response&)
                      { log.Write(request); });
    // Only SO_REUSEADDR: the library's default adds SO_REUSEPORT, with which a
    // second server on a busy port would start and take half the requests.
    server.set_socket_options(
        [](socket_t sock)
        {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
    server.set_payload_max_length(64 * 1024);
    server.set_keep_alive_timeout(3);

    int port = options.port;
    if (port == 0)
    {
        port = server.bind_to_any_port(options.bind);
        if (port <= 0)
        {
            std::fprintf(stderr, "quillmoor-catalogue: cannot listen on %s\n", options.bind.c_str());
            return 1;
        }
    }
    else if (!server.bind_to_port(options.bind, port))
    {
        std::fprintf(stderr, "quillmoor-catalogue: cannot listen on %s:%d\n", options.bind.c_str(), port);
        return 1;
    }
    std::printf("listening on %s:%d\n", options.bind.c_str(), port);
    std::printf("catalogue http://%s:%d/flash/clientweb/left.html, data %s, %zu games\n",
                options.host.c_str(), port, options.data.c_str(), sites.Current()->Data().Games().size());
    std::fflush(stdout);

    std::atomic<bool> finished{false};
    std::atomic<bool> signalled{false};
    std::thread watcher(
        [&]
        {
            timespec wait{0, 100 * 1000 * 1000};
            while (!finished)
            {
                if (sigtimedwait(&stopSignals, nullptr, &wait) > 0)
                {
                    signalled = true;
                    server.stop();
                    return;
                }
            }
        });
    bool ok = server.listen_after_bind();
    finished = true;
    watcher.join();
    if (!ok && !signalled)
    {
        std::fprintf(stderr, "quillmoor-catalogue: the server stopped unexpectedly\n");
        return 1;
    }
    return 0;
}
