// The catalogue server's request handling: the bytes of one connection go
// through the server's own HTTP parser (cpp-httplib's request processing, as
// each accepted connection does) and the site's dispatch, set up as the
// program sets them up. Every request must end in an answer within bounded
// time and memory, whatever the framing.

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
