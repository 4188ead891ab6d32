#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm::catalogue
{

/// The request line and header fields of one request, at most this long.
constexpr size_t kMaxHeadBytes = 8192;
/// The body one request may carry (the catalogue reads none of it).
constexpr size_t kMaxBodyBytes = 64 * 1024;
/// A chunk-size line (hex digits and extensions) at most this long.
constexpr size_t kMaxChunkLineBytes = 1024;

/// What the server needs of a request's head.
struct THttpRequestHead
{
    std::string method;
    std::string target; ///< as sent: path and query, not decoded
    std::string host;   ///< the Host field; empty when there is none
    int minorVersion = 1;
    bool keepAlive = true;
    bool expectContinue = false;
};

enum class EReadState
{
    Head,     ///< waiting for the rest of the head
    Body,     ///< the head is read; waiting for the rest of the body
    Complete, ///< one whole request has been read
    Failed,   ///< the request cannot be served (see FailureStatus)
};

/// Reads one request at a time from the front of a connection's input. The
/// caller keeps the bytes not taken yet; the head is taken only once it is
/// whole (and fails past kMaxHeadBytes), the body is counted and dropped
/// whether framed by Content-Length or chunked. So what a connection holds
/// stays bounded whatever the peer sends.
class GHttpRequestReader
{
public:
    /// Takes what it can from the front of input and returns how many bytes
    /// it took; State() tells what is next. Takes nothing once Complete or
    /// Failed.
    size_t Take(std::string_view input);

    EReadState State() const { return m_state; }
    /// Valid from State() Body on.
    const THttpRequestHead& Head() const { return m_head; }
    /// The body bytes taken so far (without chunk framing).
    uint64_t BodySize() const { return m_bodySize; }
    /// 400, 413, 431, 501 or 505 once Failed.
    int FailureStatus() const { return m_failure; }
    /// Whether any byte of this request has been taken or seen.
    bool Started() const { return m_started; }

    /// Ready for the next request on the same connection.
    void Reset();

private:
    enum class EChunk
    {
        Size,
        Data,
        DataEnd,
        Trailer,
    };

    size_t TakeHead(std::string_view input);
    size_t TakeBody(std::string_view input);
    size_t TakeChunked(std::string_view input);
    bool ParseHead(std::string_view head);
    size_t Fail(int status);

    EReadState m_state = EReadState::Head;
    THttpRequestHead m_head;
    bool m_started = false;
    size_t m_scanned = 0; ///< head bytes already searched for the blank line
    bool m_chunked = false;
    EChunk m_chunk = EChunk::Size;
    uint64_t m_remaining = 0; ///< of the body (Content-Length) or of the chunk
    uint64_t m_bodySize = 0;
    size_t m_trailerBytes = 0;
    int m_failure = 0;
};

} // namespace qm::catalogue
