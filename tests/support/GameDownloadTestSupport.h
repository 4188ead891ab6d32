#pragma once

// Helpers for the tests of the game download: addresses on a loopback test
// server (the movie on a mirror host name), and recorders of what the
// workflow shows and sends, safe to call from the download threads.

#include "games/GameDownload.h"
#include "platform/Number.h"
#include "platform/Text.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/RecordingCommands.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qm::test
{

/// The catalogue's layout on a test server: texts and pictures below
/// /flash/, movies on the mirror host "dlb.quillmoor.localhost".
class GTestServerAddresses final : public games::GGameAddressCallback
{
public:
    explicit GTestServerAddresses(const GHttpTestServer& server) : m_server(server) {}

    static std::string TextPath(int32_t id) { return "/flash/clientweb/text/" + std::to_string(id) + ".txt"; }
    static std::string PicturePath(int32_t id) { return "/flash/falshimg/" + std::to_string(id) + ".gif"; }
    static std::string MoviePath(int32_t id) { return "/game/" + std::to_string(id) + ".swf"; }
    static constexpr char kServerListPath[] = "/flash/clientweb/searver.js";
    static constexpr char kMirrorHost[] = "dlb.quillmoor.localhost";

    std::u16string TextAddress(int32_t id) const override { return Utf8ToUtf16(m_server.Url(TextPath(id))); }
    std::u16string PictureAddress(int32_t id) const override
    {
        return Utf8ToUtf16(m_server.Url(PicturePath(id)));
    }
    std::u16string MovieAddress(int32_t id) const override
    {
        return Utf8ToUtf16(m_server.UrlOnHost(kMirrorHost, MoviePath(id)));
    }
    std::u16string ServerListAddress() const override { return Utf8ToUtf16(m_server.Url(kServerListPath)); }

private:
    const GHttpTestServer& m_server;
};

/// A file that passes the movie check, `size` bytes long (at least 17): the
/// header of a plain movie with a 400 x 300 stage, then pattern bytes.
inline std::string TestMovie(size_t size = 3 * 4096 + 17)
{
    std::string movie("FWS\x0a\0\0\0\0", 8);
    // Stage rectangle: 16 bits per field, 0..8000 by 0..6000 twips, bits
    // most significant first, the last byte padded.
    uint32_t acc = 0;
    int count = 0;
    auto put = [&](uint32_t value, int n)
    {
        for (int i = n - 1; i >= 0; --i)
        {
            acc = (acc << 1) | ((value >> i) & 1u);
            if (++count == 8)
            {
                movie.push_back(static_cast<char>(acc));
                acc = 0;
                count = 0;
            }
        }
    };
    put(16, 5);
    for (uint32_t field : {0u, 8000u, 0u, 6000u})
        put(field, 16);
    put(0, 8 - count);
    movie.append("\x00\x0c\x01\x00", 4); // 12 frames a second, 1 frame
    if (size > movie.size())
        movie += GHttpTestServer::Pattern(size - movie.size());
    const auto length = static_cast<uint32_t>(movie.size());
    for (int i = 0; i < 4; ++i)
        movie[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return movie;
}

/// Waits on a condition of a recorder, polling.
template <typename TCondition>
bool WaitUntil(TCondition condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/// What the workflow showed, in order, as texts: "begin:<name>",
/// "percent:<p>", "failure:<text>".
class GProgressRecorder final : public games::GDownloadProgressCallback
{
public:
    void BeginDownload(const std::u16string& name) override { Add(u"begin:" + name); }
    void SetPercent(int percent) override { Add(u"percent:" + ToDecimal(percent)); }
    void ShowFailure(const std::u16string& text) override { Add(u"failure:" + text); }

    std::vector<std::u16string> Events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    size_t Size() const
    {
        std::lock_guard lock(m_mutex);
        return m_events.size();
    }
    size_t Count(const std::u16string& prefix) const
    {
        std::lock_guard lock(m_mutex);
        size_t n = 0;
        for (const auto& e : m_events)
            n += e.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

private:
    void Add(std::u16string e)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(e));
    }

    mutable std::mutex m_mutex;
    std::vector<std::u16string> m_events;
};

} // namespace qm::test
