/*
 * Parses HTTP/1.x requests incrementally from a byte stream and discards their bodies. Take feeds
 * the caller's buffered bytes to TakeHead until the blank line ending the head is found. ParseHead
 * then checks the request line and the fields that decide framing, and TakeBody or TakeChunked
 * counts body bytes without storing them. Each stage returns how many bytes it consumed, so the
 * caller erases exactly that prefix and passes the rest back on the next call. Any refusal goes
 * through Fail, which records the status and stops further consumption until Reset.
 */
#include "catalogue/HttpRequestReader.h"

#include "platform/Text.h"

#include <algorithm>
#include <cctype>

namespace qm::catalogue
{

namespace
{

// Characters allowed in an HTTP token (a method or field name): ASCII letters, digits and the
// listed punctuation. The cast to unsigned char keeps std::isalnum defined for bytes with the high
// bit set.
bool IsTokenChar(char c)
{
    auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// Strips only spaces and tabs, the optional whitespace around field values; other control bytes
// stay for the caller to check.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

/// The line at the front of text without its "\n" or "\r\n"; rest gets what
/// follows. False when text holds no whole line.
bool NextLine(std::string_view& text, std::string_view& line)
{
    size_t end = text.find('\n');
    if (end == std::string_view::npos)
        return false;
    line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    text.remove_prefix(end + 1);
    return true;
}

/// A decimal Content-Length; false for anything else (signs, spaces inside,
/// more digits than any body the server would take could need).
bool ParseLength(std::string_view text, uint64_t& value)
{
    // At most 18 digits, so the largest accepted value, 999999999999999999, is below 2^63 and the
    // multiply-add below cannot overflow uint64_t.
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

/// Whether a comma-separated field value names the token (case-insensitive).
bool HasToken(std::string_view value, std::string_view token)
{
    // Each comma-separated element is trimmed and lowercased before comparing, so "Keep-Alive ,
    // close" names both keep-alive and close; token must be given in lower case.
    while (!value.empty())
    {
        size_t comma = value.find(',');
        if (ToLowerAscii(Trim(value.substr(0, comma))) == token)
            return true;
        if (comma == std::string_view::npos)
            break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace

// Assigning a fresh reader returns every field, including m_scanned and the chunk state, to its
// initial value; bytes the caller still holds after the last Take are not affected.
void GHttpRequestReader::Reset()
{
    *this = GHttpRequestReader();
}

size_t GHttpRequestReader::Take(std::string_view input)
{
    size_t taken = 0;
    // Stages are chained within one call, so a head and a body already present are both consumed.
    // The loop stops when a stage takes nothing without finishing (more input is needed), or when
    // the state leaves Head and Body.
    while (m_state == EReadState::Head || m_state == EReadState::Body)
    {
        std::string_view rest = input.substr(taken);
        size_t used = m_state == EReadState::Head ? TakeHead(rest) : TakeBody(rest);
        taken += used;
        if (used == 0 && m_state != EReadState::Complete)
            break;
    }
    return taken;
}

size_t GHttpRequestReader::Fail(int status)
{
    // Returns 0 so that functions reporting bytes taken can write return Fail(...); the Failed
    // state also ends Take's loop.
    m_state = EReadState::Failed;
    m_failure = status;
    return 0;
}

size_t GHttpRequestReader::TakeHead(std::string_view input)
{
    // Empty lines before a request line are skipped (a client may end a
    // body with an extra line break).
    size_t skipped = 0;
    // Only before any head byte has been searched (m_scanned is zero) are leading bare or CRLF
    // line breaks consumed; their count is returned on its own, so Take calls again on the rest.
    while (m_scanned == 0 && skipped < input.size())
    {
        if (input.substr(skipped, 1) == "\n")
            skipped += 1;
        else if (input.substr(skipped, 2) == "\r\n")
            skipped += 2;
        else
            break;
    }
    if (input.empty())
        return 0;
    // Set once any input is seen, so an idle connection can be told apart from one holding a
    // partial request.
    m_started = true;
    if (skipped > 0)
        return skipped;
    if (m_scanned == 0 && input == "\r")
        return 0; // perhaps another empty line: wait for its "\n"

    // The head ends with an empty line. Bytes already searched are not
    // searched again when the head arrives a little at a time.
    size_t end = std::string_view::npos;
    // Resumes at m_scanned. For example, after "GET / HTTP/1.1\r\n" (16 bytes) the '\n' at index
    // 15 ends the input, so the loop breaks there and the next call starts again from 15 to see
    // what follows.
    size_t at = m_scanned;
    while (at < input.size())
    {
        at = input.find('\n', at);
        if (at == std::string_view::npos)
        {
            at = input.size();
            break;
        }
        // A line break followed directly by "\n" or "\r\n" is the empty line; end counts the whole
        // head including it.
        if (at + 1 < input.size() && input[at + 1] == '\n')
        {
            end = at + 2;
            break;
        }
        if (at + 2 < input.size() && input[at + 1] == '\r' && input[at + 2] == '\n')
        {
            end = at + 3;
            break;
        }
        if (at + 2 >= input.size() && (at + 1 == input.size() || input[at + 1] == '\r'))
            break; // the bytes after this line break decide; look again with more
        ++at;
    }
    if (end == std::string_view::npos)
    {
        m_scanned = at;
        // No blank line yet: once the buffered input alone reaches kMaxHeadBytes the head can
        // never fit, so it fails with 431 instead of waiting.
        return input.size() >= kMaxHeadBytes ? Fail(431) : 0;
    }
    // A head found whole may still exceed the limit when it arrived in one large read.
    if (end > kMaxHeadBytes)
        return Fail(431);
    if (!ParseHead(input.substr(0, end)))
        return 0;
    // Without Content-Length or chunked coding the request has no body and is complete as soon as
    // its head is.
    if (!m_chunked && m_remaining == 0)
        m_state = EReadState::Complete;
    else
        m_state = EReadState::Body;
    return end;
}

bool GHttpRequestReader::ParseHead(std::string_view head)
{
    std::string_view line;
    // The first line is the request line, split at its first and last space. A target with a space
    // inside, as in "GET /a b HTTP/1.1", keeps that space and is refused by the byte check below.
    NextLine(head, line);
    size_t firstSpace = line.find(' ');
    size_t lastSpace = line.rfind(' ');
    if (firstSpace == std::string_view::npos || firstSpace == lastSpace)
        return Fail(400), false;
    std::string_view method = line.substr(0, firstSpace);
    std::string_view target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    std::string_view version = line.substr(lastSpace + 1);
    bool targetOk = !target.empty() && std::all_of(target.begin(), target.end(),
                                                   [](char c)
                                                   {
                                                       auto u = static_cast<unsigned char>(c);
                                                       return u > 0x20 && u != 0x7f;
                                                   });
    if (!IsToken(method) || !targetOk)
        return Fail(400), false;
    // The version must be exactly "HTTP/", digit, ".", digit; a well-formed version with a major
    // number other than 1 gets 505 instead of 400.
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || !IsAsciiDigit(version[5]) ||
        version[6] != '.' || !IsAsciiDigit(version[7]))
        return Fail(400), false;
    if (version[5] != '1')
        return Fail(505), false;
    m_head.method = std::string(method);
    m_head.target = std::string(target);
    m_head.minorVersion = version[7] - '0';
    // Minor version 1 and above defaults to a persistent connection and HTTP/1.0 defaults to
    // closing; a Connection field below may override either.
    m_head.keepAlive = m_head.minorVersion >= 1;

    bool haveHost = false;
    bool haveLength = false;
    uint64_t length = 0;
    std::string coding;
    while (NextLine(head, line) && !line.empty())
    {
        size_t colon = line.find(':');
        // A line folded onto the one before, or a name with spaces, is refused:
        // another reader in front of the server could see other fields.
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)))
            return Fail(400), false;
        std::string name = ToLowerAscii(line.substr(0, colon));
        std::string_view value = Trim(line.substr(colon + 1));
        // NextLine strips only one trailing CR, so a CR or NUL left inside a value is refused
        // rather than passed on.
        if (value.find_first_of(std::string_view("\0\r", 2)) != std::string_view::npos)
            return Fail(400), false;
        if (name == "host")
        {
            if (haveHost)
                return Fail(400), false;
            haveHost = true;
            m_head.host = std::string(value);
        }
        else if (name == "content-length")
        {
            uint64_t value64 = 0;
            // Repeated Content-Length fields are accepted only when they agree.
            if (!ParseLength(value, value64) || (haveLength && value64 != length))
                return Fail(400), false;
            haveLength = true;
            length = value64;
        }
        else if (name == "transfer-encoding")
        {
            // All Transfer-Encoding fields are joined into one list, so separate fields "gzip" and
            // "chunked" give "gzip,chunked" and are refused below.
            coding += (coding.empty() ? "" : ",") + ToLowerAscii(value);
        }
        else if (name == "connection")
        {
            // close takes precedence when both tokens appear.
            if (HasToken(value, "close"))
                m_head.keepAlive = false;
            else if (HasToken(value, "keep-alive"))
                m_head.keepAlive = true;
        }
        else if (name == "expect")
        {
            // Only the last Expect field counts.
            m_head.expectContinue = ToLowerAscii(value) == "100-continue";
        }
    }
    if (!coding.empty())
    {
        // Both framings at once is how requests are smuggled past a proxy.
        if (haveLength)
            return Fail(400), false;
        // Only a lone "chunked" is accepted; "chunked, gzip" or "chunked" sent twice compares
        // unequal and gets 501.
        if (coding != "chunked")
            return Fail(501), false;
        // m_remaining stays zero here; each chunk-size line sets it, and kMaxBodyBytes is enforced
        // as the sizes are read.
        m_chunked = true;
        m_chunk = EChunk::Size;
        return true;
    }
    // Refused before any body byte is read.
    if (length > kMaxBodyBytes)
        return Fail(413), false;
    m_remaining = length;
    return true;
}

size_t GHttpRequestReader::TakeBody(std::string_view input)
{
    if (m_chunked)
        return TakeChunked(input);
    // Body bytes are only counted and dropped; bytes past m_remaining belong to the next request
    // and are left to the caller.
    uint64_t used = std::min<uint64_t>(m_remaining, input.size());
    m_remaining -= used;
    m_bodySize += used;
    if (m_remaining == 0)
        m_state = EReadState::Complete;
    return static_cast<size_t>(used);
}

size_t GHttpRequestReader::TakeChunked(std::string_view input)
{
    switch (m_chunk)
    {
    case EChunk::Size:
    {
        std::string_view rest = input;
        std::string_view line;
        // A size line that is not yet whole waits, unless the buffered bytes already exceed
        // kMaxChunkLineBytes without a line break.
        if (!NextLine(rest, line))
            return input.size() > kMaxChunkLineBytes ? Fail(400) : 0;
        if (line.size() > kMaxChunkLineBytes)
            return Fail(400);
        size_t digits = 0;
        uint64_t size = 0;
        for (; digits < line.size() && HexValue(line[digits]) >= 0; ++digits)
        {
            size = size * 16 + static_cast<uint64_t>(HexValue(line[digits]));
            // Checked after each hex digit, so size stays far from overflow. For example, with
            // 65000 body bytes already taken, a size of 0x400 (1024) fails with 413.
            if (m_bodySize + size > kMaxBodyBytes)
                return Fail(413);
        }
        std::string_view after = Trim(line.substr(digits));
        // The hex digits must be followed by nothing, or by ';' and chunk extensions, which are
        // ignored; "1a;name=x" gives 26.
        if (digits == 0 || (!after.empty() && after.front() != ';'))
            return Fail(400);
        m_remaining = size;
        // A zero size ends the data; the trailer section that follows is read line by line until
        // its empty line.
        m_chunk = size == 0 ? EChunk::Trailer : EChunk::Data;
        // Returns the size line together with its line break, which are the bytes NextLine removed
        // from rest.
        return input.size() - rest.size();
    }
    case EChunk::Data:
    {
        uint64_t used = std::min<uint64_t>(m_remaining, input.size());
        m_remaining -= used;
        m_bodySize += used;
        if (m_remaining == 0)
            m_chunk = EChunk::DataEnd;
        return static_cast<size_t>(used);
    }
    case EChunk::DataEnd:
        // The data of each chunk must end with a line break; a lone '\r' may be the first half of
        // CRLF, so it waits.
        if (input.substr(0, 1) == "\n" || input.substr(0, 2) == "\r\n")
        {
            m_chunk = EChunk::Size;
            return input[0] == '\n' ? 1 : 2;
        }
        if (input.empty() || input == "\r")
            return 0;
        return Fail(400);
    case EChunk::Trailer:
    {
        std::string_view rest = input;
        std::string_view line;
        if (!NextLine(rest, line))
            return m_trailerBytes + input.size() > kMaxHeadBytes ? Fail(431) : 0;
        size_t used = input.size() - rest.size();
        // Trailer bytes are counted across calls and held to the same limit as the head; the
        // trailer fields themselves are discarded.
        m_trailerBytes += used;
        if (m_trailerBytes > kMaxHeadBytes)
            return Fail(431);
        // The first empty line ends the request; with no trailers, that is the line right after
        // "0".
        if (line.empty())
            m_state = EReadState::Complete;
        return used;
    }
    }
    return 0;
}

} // namespace qm::catalogue
