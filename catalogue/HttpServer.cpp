/*
 * Serves HTTP/1.1 over non-blocking sockets, with one epoll loop per thread and all loops waiting
 * on one shared listening socket. The loop that wakes for a new connection accepts it and gives it
 * to the least-loaded loop, either directly or through that loop's inbox; after that, only the
 * owning loop touches the connection. Each connection moves from Reading through Writing back to
 * Reading, or into Lingering when its answer closes it. Requests are parsed by GHttpRequestReader
 * and answered by the handler, and each answer is sent as a head plus either an in-memory body or
 * a file through sendfile. Listen must succeed before Run, which blocks until Stop, callable from
 * another thread, wakes every loop.
 */
#include "catalogue/HttpServer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace qm::catalogue
{

// ------------------------------------------------------------------ GOpenFile

GOpenFile::~GOpenFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// A moved-from object holds -1, so only the new owner closes the descriptor.
GOpenFile::GOpenFile(GOpenFile&& other) noexcept : m_fd(other.m_fd), m_size(other.m_size)
{
    other.m_fd = -1;
}

GOpenFile& GOpenFile::operator=(GOpenFile&& other) noexcept
{
    // Self-move does nothing; otherwise the old descriptor is closed before the new one is taken
    // over.
    if (this != &other)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_size = other.m_size;
        other.m_fd = -1;
    }
    return *this;
}

GOpenFile GOpenFile::Open(const std::string& path)
{
    // O_NONBLOCK keeps the open itself from blocking on a FIFO or device. fstat then refuses
    // anything but a regular file, and the size announced later is fixed here, at open time.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return {};
    }
    return GOpenFile(fd, static_cast<uint64_t>(info.st_size));
}

// ---------------------------------------------------------------- the server

namespace
{

using TClock = std::chrono::steady_clock;

/// Input a connection holds at most: a whole head and some of what follows.
constexpr size_t kInputCapacity = 2 * kMaxHeadBytes;
/// After an answer that closes the connection, what the peer still sends
/// is read and dropped for a while, so that it sees the answer rather than
/// a reset.
constexpr auto kLingerTime = std::chrono::seconds(2);
// Lingering also stops after 1 MiB of discarded input, even before kLingerTime runs out.
constexpr size_t kLingerBytes = 1 << 20;
/// One connection's turn sends at most this much before the others get
/// theirs.
constexpr size_t kSendSlice = 1 << 20;
// Also used as the epoll_wait timeout, so deadlines are checked about four times a second even
// when no socket is active.
constexpr auto kSweepInterval = std::chrono::milliseconds(250);
constexpr int kMaxEvents = 256;

// Reason phrases for the status line; any other status still gets a well-formed line reading
// "Unknown".
const char* Reason(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}

// A plain-text body that repeats the status line, e.g. "404 Not Found\n".
THttpAnswer ErrorAnswer(int status)
{
    THttpAnswer answer;
    answer.status = status;
    answer.contentType = "text/plain; charset=utf-8";
    answer.body = std::make_shared<const std::string>(std::to_string(status) + " " + Reason(status) + "\n");
    return answer;
}

enum class EPhase
{
    Reading,   ///< reading a request (or waiting for the next one)
    Writing,   ///< an answer is going out
    Lingering, ///< the answer is out, the connection is closing
    Closed,
};

// Per-connection state owned by one loop. Its address is the epoll data pointer, so it must not
// move while registered; the unique_ptr in the loop's map keeps it in place.
struct TConnection
{
    int fd = -1;
    EPhase phase = EPhase::Reading;
    // The epoll mask last registered; Watch compares against it to skip needless epoll_ctl calls.
    uint32_t events = EPOLLIN;
    // When Sweep closes the connection; set from idleTimeout, requestTimeout or sendTimeout
    // depending on the phase.
    TClock::time_point deadline;
    // Whether bytes of the current request have arrived; this switches the deadline to
    // requestTimeout and keeps Sweep from freeing the input.
    bool requestStarted = false;
    bool peerClosed = false;
    bool continueSent = false;
    std::string input;
    GHttpRequestReader reader;

    // The answer going out: its head, then the bytes or the file.
    std::string head;
    size_t headSent = 0;
    std::shared_ptr<const std::string> body;
    size_t bodySent = 0;
    GOpenFile file;
    uint64_t fileSent = 0;
    // closeAfter means linger and close once the answer is out; logAfter marks an answer to a
    // parsed request, which Finish passes to the logger.
    bool closeAfter = false;
    bool logAfter = false;
    // Kept, together with the body size, for the logger call in Finish.
    THttpRequestHead request;
    uint64_t requestBody = 0;
    size_t lingered = 0;
};

} // namespace

class GHttpServer::TImpl
{
public:
    TImpl(THttpServerOptions options, THandler handler, TLogger logger)
        : m_options(std::move(options)), m_handler(std::move(handler)), m_logger(std::move(logger))
    {
    }

    ~TImpl()
    {
        // Closes the descriptors shared by all loops; each TLoop closes its own.
        for (int fd : {m_listen, m_wake, m_reserve})
            if (fd >= 0)
                ::close(fd);
    }

    bool Listen(std::string& error);
    void Run();
    void Stop()
    {
        // The eventfd is registered in every loop and never read, so after this write it stays
        // readable; each loop's epoll_wait then returns at once and sees m_stopping.
        m_stopping = true;
        uint64_t one = 1;
        if (m_wake >= 0)
            (void)!::write(m_wake, &one, sizeof one);
    }

    /// Gives up the spare descriptor to accept and close one connection when
    /// the process has no descriptor left (else the listening socket would
    /// stay readable and the loops would spin).
    void Shed()
    {
        // Several loops may run out of descriptors at the same time; the lock keeps them from
        // sharing the single spare.
        std::lock_guard<std::mutex> lock(m_reserveMutex);
        if (m_reserve < 0)
            return;
        ::close(m_reserve);
        // The freed slot lets accept4 take one pending connection, which is closed at once to
        // clear it from the backlog.
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        // Reacquired at once so the spare is ready for the next shortage; if it cannot be
        // reopened, m_reserve is -1 and later calls do nothing.
        m_reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }

    class TLoop;

    THttpServerOptions m_options;
    THandler m_handler;
    TLogger m_logger;
    int m_listen = -1;
    int m_port = 0;
    int m_wake = -1;
    std::atomic<bool> m_stopping{false};
    // Connections open across all loops, checked against maxConnections on accept.
    std::atomic<size_t> m_connections{0};
    std::mutex m_reserveMutex;
    int m_reserve = -1;
    std::vector<TLoop*> m_loops; ///< set before the loops run
};

/// One event loop: the connections it accepted, served without blocking.
class GHttpServer::TImpl::TLoop
{
public:
    explicit TLoop(TImpl& server)
        : m_server(server), m_epoll(::epoll_create1(EPOLL_CLOEXEC)),
          m_inboxSignal(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
    }

    ~TLoop()
    {
        // Connections still held are closed; descriptors that were handed over but never adopted
        // are closed and uncounted here.
        for (auto& [key, connection] : m_connections)
            Close(*connection);
        for (int fd : m_inbox)
        {
            ::close(fd);
            --m_server.m_connections;
        }
        for (int fd : {m_epoll, m_inboxSignal})
            if (fd >= 0)
                ::close(fd);
    }

    /// Connections held or on their way here.
    size_t Load() const { return m_load; }

    /// Takes a connection another loop accepted (from any thread).
    void Hand(int fd)
    {
        {
            // The descriptor is queued under the lock, and the eventfd write wakes the target
            // loop, which adopts it in TakeInbox on its own thread.
            std::lock_guard<std::mutex> lock(m_inboxMutex);
            m_inbox.push_back(fd);
        }
        uint64_t one = 1;
        (void)!::write(m_inboxSignal, &one, sizeof one);
    }

    TLoop(const TLoop&) = delete;
    TLoop& operator=(const TLoop&) = delete;

    void Run()
    {
        // A loop whose epoll instance or eventfd could not be created returns without serving.
        if (m_epoll < 0 || m_inboxSignal < 0)
            return;
        epoll_event listen{};
        // Exclusive: a new connection wakes one loop, not all of them.
        listen.events = EPOLLIN | EPOLLEXCLUSIVE;
        // The addresses of three member chars tag the shared descriptors; any other data pointer
        // is a TConnection.
        listen.data.ptr = &m_listenTag;
        epoll_event wake{};
        wake.events = EPOLLIN;
        wake.data.ptr = &m_wakeTag;
        epoll_event inbox{};
        inbox.events = EPOLLIN;
        inbox.data.ptr = &m_inboxTag;
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_server.m_listen, &listen) != 0 ||
            ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_server.m_wake, &wake) != 0 ||
            ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_inboxSignal, &inbox) != 0)
            return;

        epoll_event events[kMaxEvents];
        TClock::time_point lastSweep = TClock::now();
        while (!m_server.m_stopping)
        {
            // Registrations are level-triggered, so a descriptor that is not fully handled is
            // reported again on the next wait.
            int count = ::epoll_wait(m_epoll, events, kMaxEvents, static_cast<int>(kSweepInterval.count()));
            m_now = TClock::now();
            for (int i = 0; i < count; ++i)
            {
                void* tag = events[i].data.ptr;
                if (tag == &m_listenTag)
                    Accept();
                else if (tag == &m_inboxTag)
                    TakeInbox();
                else if (tag != &m_wakeTag)
                    OnEvent(*static_cast<TConnection*>(tag), events[i].events);
            }
            // Sweep runs at most once per interval, however often events arrive.
            if (m_now - lastSweep >= kSweepInterval)
            {
                lastSweep = m_now;
                Sweep();
            }
            // Connections closed during this batch are destroyed only now, after no event or
            // iteration can still refer to them.
            Bury();
        }
    }

private:
    void Accept()
    {
        // At most 64 accepts per wake, so a burst of new connections cannot keep the loop from its
        // existing ones.
        for (int i = 0; i < 64; ++i)
        {
            int fd = ::accept4(m_server.m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
            {
                // EINTR and ECONNABORTED affect only this attempt; EAGAIN and other errors end the
                // round. When descriptors run out, a pending connection is shed so the listen
                // event stops firing.
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno == EMFILE || errno == ENFILE)
                    m_server.Shed();
                return;
            }
            // Over the limit, new connections are closed at once without an answer.
            if (m_server.m_connections >= m_server.m_options.maxConnections)
            {
                ::close(fd);
                continue;
            }
            int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            ++m_server.m_connections;
            // Whichever loop woke up accepts; the loop holding the fewest
            // connections serves (the kernel may wake one loop for many).
            TLoop* target = this;
            // Load includes connections still queued in an inbox, and the target's count is raised
            // before the hand-off, so several accepts in one round spread out. With loads 3, 1 and
            // 1, the first accept goes to the second loop and the next to the third.
            for (TLoop* loop : m_server.m_loops)
                if (loop->Load() < target->Load())
                    target = loop;
            ++target->m_load;
            if (target == this)
                Adopt(fd);
            else
                target->Hand(fd);
        }
    }

    void TakeInbox()
    {
        // Reading the eventfd resets its counter, so the signal stops firing until the next Hand;
        // the swap holds the lock only for the exchange.
        uint64_t count = 0;
        (void)!::read(m_inboxSignal, &count, sizeof count);
        std::vector<int> handed;
        {
            std::lock_guard<std::mutex> lock(m_inboxMutex);
            handed.swap(m_inbox);
        }
        for (int fd : handed)
            Adopt(fd);
    }

    void Adopt(int fd)
    {
        // A new connection waits under idleTimeout until its first byte arrives.
        auto connection = std::make_unique<TConnection>();
        connection->fd = fd;
        connection->deadline = m_now + m_server.m_options.idleTimeout;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.ptr = connection.get();
        // If registration fails, the descriptor is closed and both counters raised in Accept are
        // given back.
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0)
        {
            ::close(fd);
            --m_load;
            --m_server.m_connections;
            return;
        }
        TConnection* key = connection.get();
        m_connections.emplace(key, std::move(connection));
    }

    void OnEvent(TConnection& c, uint32_t events)
    {
        // EPOLLHUP alone is not treated as closing: Read sees it as recv returning 0 and still
        // answers what is whole. In Writing, a finished answer goes back to Process for requests
        // already buffered behind it.
        switch (c.phase)
        {
        case EPhase::Reading:
            if (events & EPOLLERR)
                Close(c);
            else
                Read(c);
            break;
        case EPhase::Writing:
            if (events & EPOLLERR)
                Close(c);
            else if (Send(c))
                Process(c);
            break;
        case EPhase::Lingering:
            Drain(c);
            break;
        case EPhase::Closed:
            break;
        }
    }

    void Read(TConnection& c)
    {
        // Input is capped at kInputCapacity; when the buffer is full, nothing is read and the
        // buffered bytes are only processed.
        size_t room = kInputCapacity - c.input.size();
        if (room > 0)
        {
            // m_scratch is as large as kInputCapacity, so room always fits it.
            ssize_t n = ::recv(c.fd, m_scratch, room, 0);
            if (n < 0)
            {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    Close(c);
                return;
            }
            if (n == 0)
            {
                // The peer has sent all it will: answer what is whole, then close.
                c.peerClosed = true;
            }
            else
            {
                if (!c.requestStarted)
                {
                    c.requestStarted = true;
                    // The first byte of a request replaces the idle deadline with requestTimeout,
                    // which bounds how long a slow head or body may take.
                    c.deadline = m_now + m_server.m_options.requestTimeout;
                }
                c.input.append(m_scratch, static_cast<size_t>(n));
            }
        }
        Process(c);
    }

    /// Answers the requests that are whole in the connection's input, one
    /// after the other, as long as each answer goes out at once.
    void Process(TConnection& c)
    {
        // Handles pipelined requests: each pass parses what is buffered and answers one request.
        // It continues only while Send returns true, that is, while the whole answer left at once
        // and the connection is Reading again.
        while (c.phase == EPhase::Reading)
        {
            size_t used = c.reader.Take(c.input);
            // The reader reports how many bytes it consumed; those are dropped so the next pass
            // starts at the rest.
            c.input.erase(0, used);
            switch (c.reader.State())
            {
            case EReadState::Head:
            case EReadState::Body:
                // An incomplete request from a peer that has stopped sending can never complete,
                // so the connection closes without an answer.
                if (c.peerClosed)
                {
                    Close(c);
                    return;
                }
                // 100 Continue is sent at most once per request, only when the head asks for it
                // and a body is still awaited; the result of this direct send is not checked.
                if (c.reader.State() == EReadState::Body && c.reader.Head().expectContinue && !c.continueSent)
                {
                    c.continueSent = true;
                    static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                    (void)!::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
                }
                return;
            case EReadState::Failed:
                // A parse failure gets the reader's status as plain text and closes the
                // connection, because the rest of the input cannot be framed.
                Begin(c, ErrorAnswer(c.reader.FailureStatus()), nullptr, true);
                break;
            case EReadState::Complete:
            {
                const THttpRequestHead& request = c.reader.Head();
                THttpAnswer answer;
                try
                {
                    // A handler exception becomes a 500; the connection still stays open if the
                    // request allowed it.
                    answer = m_server.m_handler(request);
                }
                catch (const std::exception&)
                {
                    answer = ErrorAnswer(500);
                }
                // Begin copies the head, so the reference into the reader only has to live through
                // this call.
                Begin(c, std::move(answer), &request, !request.keepAlive);
                break;
            }
            }
            if (!Send(c))
                return;
        }
    }

    void Begin(TConnection& c, THttpAnswer answer, const THttpRequestHead* request, bool close)
    {
        // The announced length is the body string's size when there is one, otherwise the file
        // size taken at open, otherwise 0.
        uint64_t length = answer.body ? answer.body->size() : answer.file.IsOpen() ? answer.file.Size() : 0;
        std::string& head = c.head;
        head.clear();
        head += "HTTP/1.1 ";
        head += std::to_string(answer.status);
        head += ' ';
        head += Reason(answer.status);
        head += "\r\n";
        if (!answer.contentType.empty())
            head += "Content-Type: " + answer.contentType + "\r\n";
        head += "Content-Length: " + std::to_string(length) + "\r\n";
        // Keep-alive is spelled out only for HTTP/1.0 clients, whose default is to close; answers
        // to 1.1 requests stay open without it.
        if (close)
            head += "Connection: close\r\n";
        else if (request != nullptr && request->minorVersion == 0)
            head += "Connection: keep-alive\r\n";
        head += "\r\n";
        c.headSent = 0;
        // HEAD answers keep the Content-Length of the full answer but drop the body and the file;
        // error answers (request is null) always carry their body.
        bool withBody = request == nullptr || request->method != "HEAD";
        c.body = withBody ? std::move(answer.body) : nullptr;
        c.bodySent = 0;
        c.file = withBody ? std::move(answer.file) : GOpenFile();
        c.fileSent = 0;
        c.closeAfter = close;
        // Only answers to parsed requests are logged.
        c.logAfter = request != nullptr;
        if (request != nullptr)
        {
            c.request = *request;
            c.requestBody = c.reader.BodySize();
        }
        c.phase = EPhase::Writing;
        // The send deadline is refreshed after every successful send, so it limits stalls rather
        // than the total transfer time.
        c.deadline = m_now + m_server.m_options.sendTimeout;
    }

    /// Sends what the socket takes. True when the answer went out and the
    /// connection reads again; false when it waits, lingers or is closed.
    bool Send(TConnection& c)
    {
        size_t sent = 0;
        while (sent < kSendSlice)
        {
            size_t bodyLeft = c.body ? c.body->size() - c.bodySent : 0;
            uint64_t fileLeft = c.file.IsOpen() ? c.file.Size() - c.fileSent : 0;
            ssize_t n = 0;
            // The head and a string body go out together in one sendmsg of up to two pieces, and
            // the byte count is then split. For example, with 100 head bytes left and 150 sent,
            // 100 finish the head and 50 go to the body.
            if (c.headSent < c.head.size() || bodyLeft > 0)
            {
                iovec parts[2];
                int count = 0;
                if (c.headSent < c.head.size())
                    parts[count++] = {c.head.data() + c.headSent, c.head.size() - c.headSent};
                if (bodyLeft > 0)
                    parts[count++] = {const_cast<char*>(c.body->data()) + c.bodySent, bodyLeft};
                msghdr message{};
                message.msg_iov = parts;
                message.msg_iovlen = static_cast<size_t>(count);
                // The head of a file answer waits for the file's first bytes.
                n = ::sendmsg(c.fd, &message, MSG_NOSIGNAL | (fileLeft > 0 ? MSG_MORE : 0));
                if (n > 0)
                {
                    size_t toHead = std::min(static_cast<size_t>(n), c.head.size() - c.headSent);
                    c.headSent += toHead;
                    c.bodySent += static_cast<size_t>(n) - toHead;
                }
            }
            else if (fileLeft > 0)
            {
                off_t offset = static_cast<off_t>(c.fileSent);
                // sendfile works on a local copy of the offset, and fileSent advances only by what
                // was sent; each call sends at most kSendSlice.
                n = ::sendfile(c.fd, c.file.Fd(), &offset, std::min<uint64_t>(fileLeft, kSendSlice));
                if (n == 0)
                {
                    // The file has become shorter than announced: the peer
                    // must not take what it got for the whole.
                    Close(c);
                    return false;
                }
                if (n > 0)
                    c.fileSent += static_cast<uint64_t>(n);
            }
            else
            {
                // Nothing is left, so the answer is complete; the result is true only when Finish
                // kept the connection open for the next request.
                Finish(c);
                return c.phase == EPhase::Reading;
            }
            if (n < 0)
            {
                if (errno == EINTR)
                    continue;
                // A full socket ends this turn; EPOLLOUT is then watched, and the loop calls again
                // once the socket drains.
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    break;
                Close(c);
                return false;
            }
            sent += static_cast<size_t>(n);
            c.deadline = m_now + m_server.m_options.sendTimeout;
        }
        // The socket is full, or this connection had its turn.
        Watch(c, EPOLLOUT);
        // Level-triggered EPOLLOUT reports a still-writable socket again on the next wait, so a
        // connection stopped by kSendSlice resumes after the others have had their turn.
        return false;
    }

    void Finish(TConnection& c)
    {
        // Logged once the whole answer is out, with the request head and the body bytes the reader
        // counted.
        if (c.logAfter && m_server.m_logger)
            m_server.m_logger(c.request, c.requestBody);
        c.head.clear();
        c.body.reset();
        // Releases the file descriptor now rather than when the next answer replaces it.
        c.file = GOpenFile();
        if (c.closeAfter)
        {
            Linger(c);
            return;
        }
        // Bytes already buffered after the previous request are kept; if there are any, the next
        // request counts as started and gets requestTimeout.
        c.reader.Reset();
        c.continueSent = false;
        c.phase = EPhase::Reading;
        Watch(c, EPOLLIN);
        c.requestStarted = !c.input.empty();
        c.deadline =
            m_now + (c.requestStarted ? m_server.m_options.requestTimeout : m_server.m_options.idleTimeout);
    }

    void Linger(TConnection& c)
    {
        ::shutdown(c.fd, SHUT_WR);
        c.phase = EPhase::Lingering;
        // The buffered input is discarded and its memory freed, since nothing more will be parsed.
        c.input = std::string();
        c.lingered = 0;
        c.deadline = m_now + kLingerTime;
        // A peer that has already stopped sending has nothing left to drain.
        if (c.peerClosed)
            Close(c);
        else
            Watch(c, EPOLLIN);
    }

    void Drain(TConnection& c)
    {
        // Reads and discards, and closes on EOF, on an error, or once more than kLingerBytes have
        // arrived; kLingerTime is enforced by Sweep through the deadline.
        ssize_t n = ::recv(c.fd, m_scratch, sizeof m_scratch, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        c.lingered += n > 0 ? static_cast<size_t>(n) : 0;
        if (n <= 0 || c.lingered > kLingerBytes)
            Close(c);
    }

    void Watch(TConnection& c, uint32_t events)
    {
        if (c.events == events)
            return;
        epoll_event event{};
        event.events = events;
        event.data.ptr = &c;
        // If the mask cannot be changed, the connection would not be woken for what it waits on,
        // so it is closed.
        if (::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &event) == 0)
            c.events = events;
        else
            Close(c);
    }

    void Close(TConnection& c)
    {
        // Close can be reached more than once for one connection (for example, Watch failing
        // inside Send); the Closed phase makes later calls no-ops, so the counters drop only once.
        if (c.phase == EPhase::Closed)
            return;
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        ::close(c.fd);
        c.fd = -1;
        c.phase = EPhase::Closed;
        c.file = GOpenFile();
        --m_load;
        --m_server.m_connections;
        // Not erased here, because the caller still holds a reference and Sweep and the destructor
        // iterate the map; Bury erases it after the batch.
        m_dead.push_back(&c);
    }

    /// Drops connections past their deadline and the input buffers of idle
    /// ones (a kept-open connection costs little while it waits).
    void Sweep()
    {
        for (auto& [key, connection] : m_connections)
        {
            TConnection& c = *connection;
            if (c.phase == EPhase::Closed)
                continue;
            // One deadline covers every phase: an idle wait, a slow request, a stalled send and
            // the end of lingering. Idle connections that are still open lose their input buffer.
            if (m_now >= c.deadline)
                Close(c);
            else if (c.phase == EPhase::Reading && !c.requestStarted && c.input.capacity() > 0)
                c.input = std::string();
        }
    }

    void Bury()
    {
        for (TConnection* c : m_dead)
            m_connections.erase(c);
        m_dead.clear();
    }

    TImpl& m_server;
    int m_epoll;
    TClock::time_point m_now = TClock::now();
    std::unordered_map<TConnection*, std::unique_ptr<TConnection>> m_connections;
    std::vector<TConnection*> m_dead;
    // One receive buffer for all connections of this loop; only this loop's thread uses it.
    char m_scratch[kInputCapacity];
    // Atomic because other loops read it and raise it in Accept.
    std::atomic<size_t> m_load{0};
    int m_inboxSignal;
    std::mutex m_inboxMutex;
    std::vector<int> m_inbox;
    char m_listenTag = 0;
    char m_wakeTag = 0;
    char m_inboxTag = 0;
};

bool GHttpServer::TImpl::Listen(std::string& error)
{
    // Thousands of kept-open connections need as many descriptors.
    rlimit files{};
    // Raises the soft descriptor limit to the hard limit; failures are ignored, and the server
    // runs with the current limit.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max)
    {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_PASSIVE yields addresses meant for bind. The first address that binds and listens is
    // used, and error keeps the last failure.
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    std::string port = std::to_string(m_options.port);
    if (int rc = ::getaddrinfo(m_options.bind.c_str(), port.c_str(), &hints, &found); rc != 0)
    {
        error = ::gai_strerror(rc);
        return false;
    }
    for (addrinfo* at = found; at != nullptr && m_listen < 0; at = at->ai_next)
    {
        int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0)
            continue;
        // Only SO_REUSEADDR: with SO_REUSEPORT a second server on a busy
        // port would start and take half the requests.
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        if (::bind(fd, at->ai_addr, at->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0)
            m_listen = fd;
        else
        {
            error = std::strerror(errno);
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (m_listen < 0)
        return false;

    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // With port 0 the system picks a port; getsockname reports it for Port().
    if (::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                                     : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The spare descriptor that Shed gives up when descriptors run out; a failure here only leaves
    // shedding disabled.
    m_reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (m_wake < 0)
    {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

void GHttpServer::TImpl::Run()
{
    if (m_listen < 0)
        return;
    unsigned count = m_options.threads;
    // A thread count of 0 means one loop per hardware thread, with at least 2.
    if (count == 0)
        count = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::unique_ptr<TLoop>> loops;
    for (unsigned i = 0; i < count; ++i)
    {
        loops.push_back(std::make_unique<TLoop>(*this));
        // All loops exist and m_loops is filled before any thread starts, so Accept reads it
        // without a lock.
        m_loops.push_back(loops.back().get());
    }
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < count; ++i)
        threads.emplace_back([&loops, i] { loops[i]->Run(); });
    // The calling thread runs loop 0, so Run blocks until Stop; the loops, and with them their
    // connections, are destroyed when Run returns.
    loops[0]->Run();
    for (std::thread& thread : threads)
        thread.join();
    m_loops.clear();
}

GHttpServer::GHttpServer(THttpServerOptions options, THandler handler, TLogger logger)
    : m_impl(std::make_unique<TImpl>(std::move(options), std::move(handler), std::move(logger)))
{
}

GHttpServer::~GHttpServer() = default;

bool GHttpServer::Listen(std::string& error)
{
    return m_impl->Listen(error);
}

// Stays 0 until Listen has bound a socket.
int GHttpServer::Port() const
{
    return m_impl->m_port;
}

void GHttpServer::Run()
{
    m_impl->Run();
}

void GHttpServer::Stop()
{
    m_impl->Stop();
}

} // namespace qm::catalogue
