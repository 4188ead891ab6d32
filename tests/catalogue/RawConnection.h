#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qm::test
{

/// One answer read off a raw connection.
struct TRawReply
{
    int status = 0;
    std::map<std::string, std::string> headers; ///< names in lower case
    std::string body;                           ///< Content-Length bytes
};

/// A plain TCP connection to a loopback port, for requests no HTTP client
/// library would send: partial heads, endless lines, pipelined requests.
class GRawConnection
{
public:
    explicit GRawConnection(int port);
    ~GRawConnection();
    GRawConnection(const GRawConnection&) = delete;
    GRawConnection& operator=(const GRawConnection&) = delete;

    bool Connected() const { return m_fd >= 0; }

    /// Sends every byte; false when the connection failed.
    bool Send(std::string_view bytes);
    /// Tells the peer nothing more will be sent (the reading side stays open).
    void EndSending();

    /// Reads one answer (head, then Content-Length bytes; a HEAD answer has
    /// none); std::nullopt when it did not come whole within the wait.
    std::optional<TRawReply> ReadReply(std::chrono::milliseconds wait = std::chrono::seconds(20),
                                       bool headOnly = false);

    /// Hands the next length bytes to take piece by piece, without keeping
    /// them; false when they did not all come within the wait.
    bool ReadStream(uint64_t length, const std::function<void(std::string_view)>& take,
                    std::chrono::milliseconds wait);

    /// Reads and drops what arrives until the peer closes (end of stream or
    /// reset); false when it is still open after the wait.
    bool WaitClosed(std::chrono::milliseconds wait);

    /// Sends filler after a head until the server answers or cuts the
    /// connection, at most limit bytes; returns the bytes the server took
    /// (sent without error). What it answered is kept for ReadReply.
    uint64_t Flood(const std::string& filler, uint64_t limit);

private:
    /// Waits for readable bytes and appends them to m_input; false at end of
    /// stream, on an error or when the wait ran out.
    bool Receive(std::chrono::steady_clock::time_point until);

    int m_fd = -1;
    std::string m_input;
};

/// A line "Name: value kB" of /proc/PID/status in kilobytes; -1 when missing.
int64_t ProcessStatusKb(int pid, const std::string& name);

} // namespace qm::test
