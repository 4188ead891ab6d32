#pragma once

// Helpers for the web engine tests: the test executable's main (the web
// engine is prepared before the application exists), a small HTTP server on
// loopback that records every request with its body, bounded waits, and a
// default handler that records what it is given.

#include "platform/DefaultHandler.h"
#include "tests/support/EventWait.h"
#include "ui/web/BrowserWindow.h"

#include <QApplication>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace qm::test
{

/// Runs the event loop until the condition holds or the time is up; true
/// when it holds. Every wait of the web tests goes through here.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000)
{
    return RunUntil(condition, milliseconds);
}

/// Runs the event loop for a while (to see that nothing more happens).
inline void Settle(int milliseconds = 400)
{
    WaitFor([] { return false; }, milliseconds);
}

struct TServedRequest
{
    std::string method;
    std::string path; ///< with the query
    std::string body;
};

/// A tiny HTTP/1.1 server on 127.0.0.1, on the test's own thread: answers
/// each path with its page (404 otherwise), one request per connection.
class GPageServer
{
public:
    GPageServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { Accept(); });
    }

    void Serve(const std::string& path, const std::string& html) { m_pages[path] = html; }
    /// Answers the path with "302 Found" and this Location.
    void Redirect(const std::string& path, const std::string& location) { m_redirects[path] = location; }
    /// host:port of the server, as the catalogue host of a test.
    std::u16string Host16() const
    {
        return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()).toStdU16String();
    }

    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_server.serverPort()) + path;
    }
    std::u16string Url16(const std::string& path) const
    {
        return QString::fromStdString(Url(path)).toStdU16String();
    }

    /// The requests for a path (query included), in order.
    std::vector<TServedRequest> RequestsFor(const std::string& path) const
    {
        std::vector<TServedRequest> found;
        for (const TServedRequest& r : requests)
        {
            if (r.path == path)
                found.push_back(r);
        }
        return found;
    }

    std::vector<TServedRequest> requests;

private:
    void Accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
        {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void Read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        qsizetype length = 0;
        for (const QByteArray& line : lines)
        {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < end + 4 + length)
            return;
        TServedRequest request{first.value(0).toStdString(), first.value(1).toStdString(),
                               buffer.mid(end + 4, length).toStdString()};
        m_buffers.erase(socket);
        requests.push_back(request);
        auto page = m_pages.find(request.path);
        auto redirect = m_redirects.find(request.path);
        std::string status = "200 OK";
        std::string body;
        std::string location;
        if (redirect != m_redirects.end())
        {
            status = "302 Found";
            location = "Location: " + redirect->second + "\r\n";
        }
        else if (page != m_pages.end())
        {
            body = page->second;
        }
        else
        {
            status = "404 Not Found";
            body = "<html><body>missing</body></html>";
        }
        const std::string answer = "HTTP/1.1 " + status + "\r\n" + location +
                                   "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                                   "Connection: close\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n" + body;
        socket->write(answer.data(), static_cast<qint64>(answer.size()));
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::map<std::string, std::string> m_pages;
    std::map<std::string, std::string> m_redirects;
    std::map<QTcpSocket*, QByteArray> m_buffers;
};

/// Records the addresses meant for the user's browser.
class GRecordingHandler : public GDefaultHandler
{
public:
    bool Open(const std::u16string& address) override
    {
        opened.push_back(address);
        return true;
    }
    std::vector<std::u16string> opened;
};

} // namespace qm::test

/// The web engine must be prepared before the application exists, and it
/// lives until the end of the process.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qm::PrepareWebEngine();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
