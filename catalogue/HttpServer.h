#pragma once

#include "catalogue/HttpRequestReader.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qm::catalogue
{

/// An open file a response sends; closes it when dropped.
class GOpenFile
{
public:
    GOpenFile() = default;
    GOpenFile(int fd, uint64_t size) : m_fd(fd), m_size(size) {}
    ~GOpenFile();
    GOpenFile(GOpenFile&& other) noexcept;
    GOpenFile& operator=(GOpenFile&& other) noexcept;
    GOpenFile(const GOpenFile&) = delete;
    GOpenFile& operator=(const GOpenFile&) = delete;

    /// A regular file opened for reading; an empty object when path names
    /// nothing readable or something else than a file.
    static GOpenFile Open(const std::string& path);

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    uint64_t Size() const { return m_size; }

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

/// One answer: a status, its content type and either bytes kept in memory
/// (shared, so cached pages go out without a copy) or an open file.
struct THttpAnswer
{
    int status = 200;
    std::string contentType;
    std::shared_ptr<const std::string> body; ///< null: the file, or nothing
    GOpenFile file;
};

struct THttpServerOptions
{
    std::string bind = "127.0.0.1";
    int port = 0; ///< 0: any free port
    /// Event loops, each on a thread of its own; 0: one per processor, at least 2.
    unsigned threads = 0;
    /// A kept-open connection may wait this long for its next request.
    std::chrono::milliseconds idleTimeout{5000};
    /// A request must have arrived whole this long after its first byte.
    std::chrono::milliseconds requestTimeout{10000};
    /// A peer that takes no byte of an answer for this long is dropped.
    std::chrono::milliseconds sendTimeout{30000};
    /// Connections held at once; more are closed when accepted.
    size_t maxConnections = 20000;
};

/// A small HTTP/1.1 server for the catalogue. A few event loops (epoll)
/// share the listening socket and each serve their connections without
/// blocking: an idle or slow connection holds no thread, only its bounded
/// input (the head, at most kMaxHeadBytes, is read with a deadline; bodies
/// are counted and dropped). Answers go out in one write with TCP_NODELAY;
/// files are sent from the kernel's cache with sendfile and never read
/// whole. Requests on a kept-open connection are answered in order.
class GHttpServer
{
public:
    using THandler = std::function<THttpAnswer(const THttpRequestHead&)>;
    /// Called once an answer has gone out, with the request's body size.
    using TLogger = std::function<void(const THttpRequestHead&, uint64_t bodySize)>;

    GHttpServer(THttpServerOptions options, THandler handler, TLogger logger = {});
    ~GHttpServer();
    GHttpServer(const GHttpServer&) = delete;
    GHttpServer& operator=(const GHttpServer&) = delete;

    /// Binds and listens; false with a reason in error.
    bool Listen(std::string& error);
    /// The port it listens on, once Listen succeeded.
    int Port() const;
    /// Serves until Stop(); the calling thread runs one of the loops.
    void Run();
    /// Ends Run() soon; callable from any thread.
    void Stop();

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm::catalogue
