// The catalogue server's request handling: the bytes of one connection go
// through the server's own request parsing and the site's dispatch, set up as
// the program sets them up. Every request must end in an answer within bounded
// time and memory, whatever the framing, and no answer names a file outside
// the catalogue folder.

#if __has_include("catalogue/HttpRequestReader.h")

#include "catalogue/CatalogueSite.h"
#include "catalogue/HttpRequestReader.h"
#include "catalogue/SiteReloader.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Text.h"

#include <filesystem>

#ifndef QUILLMOOR_SAMPLE_CATALOGUE_DIR
#error "QUILLMOOR_SAMPLE_CATALOGUE_DIR names the sample catalogue"
#endif

namespace
{

using namespace qm::catalogue;

constexpr size_t kMaxRequestsPerConnection = 64;
/// What one read from the network gives at most here: short reads exercise
/// the reader's buffering.
constexpr size_t kSlice = 509;

struct TSite
{
    GSiteReloader sites;
    std::string folder;

    TSite()
        : sites(Options(), [](const std::string&) {}),
          folder(std::filesystem::canonical(QUILLMOOR_SAMPLE_CATALOGUE_DIR).string() + "/")
    {
        QM_FUZZ_CHECK(sites.Loaded(), "no sample catalogue");
    }

    static TSiteOptions Options()
    {
        TSiteOptions options;
        options.dataFolder = qm::Utf8ToUtf16(QUILLMOOR_SAMPLE_CATALOGUE_DIR);
        return options;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TSite* site = new TSite;
    GHttpRequestReader reader;
    std::string input; // what the connection holds and the reader has not taken
    size_t position = 0;
    size_t answered = 0;
    for (;;)
    {
        const size_t used = reader.Take(input);
        QM_FUZZ_CHECK(used <= input.size(), "the reader took more than it was given");
        input.erase(0, used);
        const EReadState state = reader.State();
        if (state == EReadState::Head || state == EReadState::Body)
        {
            QM_FUZZ_CHECK(state != EReadState::Head || input.size() <= kMaxHeadBytes + kSlice,
                          "a connection holds more than one head's bytes");
            if (position >= size)
                break; // the peer sent no more
            const size_t count = std::min(kSlice, size - position);
            input.append(reinterpret_cast<const char*>(data) + position, count);
            position += count;
            continue;
        }
        if (state == EReadState::Failed)
        {
            const int status = reader.FailureStatus();
            QM_FUZZ_CHECK(status == 400 || status == 413 || status == 431 || status == 501 || status == 505,
                          "a refused request without its status");
            break; // the server closes the connection
        }
        const THttpRequestHead& head = reader.Head();
        const TSiteAnswer answer = site->sites.Current()->Answer({head.method, head.host, head.target});
        QM_FUZZ_CHECK(answer.status >= 200 && answer.status <= 599, "an answer without a status");
        if (!answer.file.empty())
        {
            std::error_code error;
            const auto file = std::filesystem::weakly_canonical(qm::Utf16ToUtf8(answer.file), error);
            QM_FUZZ_CHECK(!error && file.string().rfind(site->folder, 0) == 0,
                          "an answer names a file outside the catalogue folder");
        }
        if (!head.keepAlive || ++answered >= kMaxRequestsPerConnection)
            break;
        reader.Reset();
    }
    return 0;
}

#else // the server built on cpp-httplib

#include "catalogue/CatalogueSite.h"
#include "catalogue/SiteReloader.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Text.h"

#include <httplib.h>

#ifndef QUILLMOOR_SAMPLE_CATALOGUE_DIR
#error "QUILLMOOR_SAMPLE_CATALOGUE_DIR names the sample catalogue"
#endif

namespace
{

using namespace qm::catalogue;

constexpr size_t kMaxRequestsPerConnection = 16;
constexpr size_t kMaxAnswerBytes = 64 * 1024 * 1024;

/// One connection: reads come from the fuzz input, writes are counted.
class GFuzzedStream : public httplib::Stream
{
public:
    GFuzzedStream(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool is_readable() const override { return m_position < m_size; }
    bool is_writable() const override { return true; }

    ssize_t read(char* ptr, size_t size) override
    {
        // Short reads, as a network gives them, so the parser's buffering is
        // exercised too.
        const size_t count = std::min({size, m_size - m_position, size_t{509}});
        std::memcpy(ptr, m_data + m_position, count);
        m_position += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (m_written.size() < 4096)
            m_written.append(ptr, std::min(size, 4096 - m_written.size()));
        m_writtenBytes += size;
        QM_FUZZ_CHECK(m_writtenBytes <= kMaxAnswerBytes, "an answer without bound");
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = 40000;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = 8408;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

    bool Exhausted() const { return m_position >= m_size; }
    size_t WrittenBytes() const { return m_writtenBytes; }
    const std::string& Written() const { return m_written; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    std::string m_written;
    size_t m_writtenBytes = 0;
};

/// The server with the program's handlers and limits; it only opens the
/// request processing a connection goes through.
class GFuzzServer : public httplib::Server
{
public:
    GFuzzServer() : m_sites(SiteOptions(), [](const std::string&) {})
    {
        QM_FUZZ_CHECK(m_sites.Loaded(), "no sample catalogue");
        auto handler = [this](const httplib::Request& request, httplib::Response& response)
        {
            std::shared_ptr<const GCatalogueSite> site = m_sites.Current();
            TSiteResponse answer =
                site->Handle({request.method, request.get_header_value("Host"), request.target});
            response.status = answer.status;
            response.set_content(answer.body, answer.contentType.c_str());
        };
        Get(".*", handler);
        Post(".*", handler);
        Put(".*", handler);
        Delete(".*", handler);
        Patch(".*", handler);
        Options(".*", handler);
        set_payload_max_length(64 * 1024);
        set_keep_alive_timeout(3);
    }

    /// Serves one connection; returns the number of requests answered.
    size_t Serve(GFuzzedStream& stream)
    {
        size_t answered = 0;
        bool closed = false;
        while (!closed && !stream.Exhausted() && answered < kMaxRequestsPerConnection)
        {
            const size_t before = stream.WrittenBytes();
            process_request(stream, answered + 1 == kMaxRequestsPerConnection, closed, nullptr);
            if (stream.WrittenBytes() > before)
                ++answered;
            else
                break;
        }
        return answered;
    }

private:
    static TSiteOptions SiteOptions()
    {
        TSiteOptions options;
        options.dataFolder = qm::Utf8ToUtf16(QUILLMOOR_SAMPLE_CATALOGUE_DIR);
        return options;
    }

    GSiteReloader m_sites;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GFuzzServer* server = new GFuzzServer;
    GFuzzedStream stream(data, size);
    const size_t answered = server->Serve(stream);
    if (answered > 0)
        QM_FUZZ_CHECK(stream.Written().rfind("HTTP/1.1 ", 0) == 0, "an answer without a status line");
    return 0;
}

#endif
