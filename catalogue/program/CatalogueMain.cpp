// quillmoor-catalogue: serves a folder of Flash games as a Quillmoor
// catalogue (pages, descriptions, pictures, mirror list, maintenance folder
// and, on the mirror hosts, the movies) on one HTTP port.

#include "catalogue/CatalogueOptions.h"
#include "catalogue/CatalogueSite.h"
#include "catalogue/HttpServer.h"
#include "catalogue/NginxConfig.h"
#include "catalogue/SiteReloader.h"
#include "platform/FileSystem.h"
#include "platform/SharedFiles.h"
#include "platform/Text.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <thread>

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
    void Write(const THttpRequestHead& request, uint64_t bodySize)
    {
        if (m_file == nullptr)
            return;
        const std::string& host = request.host;
        std::string line = request.method + " " + (host.empty() ? "-" : host) + " " + request.target + " " +
                           std::to_string(bodySize) + "\n";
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
    // The sample catalogue that ships with the server is the default data.
    const std::string sample = qm::Utf16ToUtf8(qm::SharedFolder(u"quillmoor-catalogue/sample"));
    TOptionsResult parsed = ParseOptions(args, sample);
    if (!parsed.options)
    {
        std::fprintf(stderr, "quillmoor-catalogue: %s\nTry --help.\n", parsed.error.c_str());
        return 2;
    }
    const TCatalogueOptions& options = *parsed.options;
    if (options.help)
    {
        std::fputs(UsageText(sample.empty() ? "none: no sample catalogue installed" : sample).c_str(),
                   stdout);
        return 0;
    }
    if (options.data.empty())
    {
        std::fputs("quillmoor-catalogue: no sample catalogue beside the program; give --data DIR\n", stderr);
        return 2;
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

    THttpServerOptions serverOptions;
    serverOptions.bind = options.bind;
    serverOptions.port = options.port;
    serverOptions.requestTimeout = std::chrono::seconds(options.requestTimeout);
    auto handler = [&sites](const THttpRequestHead& request)
    {
        std::shared_ptr<const GCatalogueSite> site = sites.Current();
        TSiteAnswer answer = site->Answer({request.method, request.host, request.target});
        THttpAnswer out;
        if (!answer.file.empty())
        {
            // Sent from the open file as it is on disk; a file that cannot
            // be opened (gone, a folder) is not found.
            out.file = GOpenFile::Open(qm::Utf16ToUtf8(answer.file));
            if (!out.file.IsOpen())
                answer = GCatalogueSite::NotFoundAnswer();
        }
        out.status = answer.status;
        out.contentType = std::move(answer.contentType);
        out.body = std::move(answer.body);
        return out;
    };
    GHttpServer server(serverOptions, handler,
                       [&log](const THttpRequestHead& request, uint64_t bodySize)
                       { log.Write(request, bodySize); });
    std::string problem;
    if (!server.Listen(problem))
    {
        std::fprintf(stderr, "quillmoor-catalogue: cannot listen on %s:%d (%s)\n", options.bind.c_str(),
                     options.port, problem.c_str());
        return 1;
    }
    int port = server.Port();
    std::printf("listening on %s:%d\n", options.bind.c_str(), port);
    std::printf("catalogue http://%s:%d/flash/clientweb/left.html, data %s, %zu games\n",
                options.host.c_str(), port, options.data.c_str(), sites.Current()->Data().Games().size());
    std::fflush(stdout);

    std::atomic<bool> finished{false};
    std::thread watcher(
        [&]
        {
            timespec wait{0, 100 * 1000 * 1000};
            while (!finished)
            {
                if (sigtimedwait(&stopSignals, nullptr, &wait) > 0)
                {
                    server.Stop();
                    return;
                }
            }
        });
    server.Run();
    finished = true;
    watcher.join();
    return 0;
}
