/*
 * Turns a downloaded mirror list into a stored setting. ServerConfigFromFile bounds the file's
 * size, reads it, cuts it at the first zero byte, converts it, drops a leading byte-order mark and
 * keeps only the accepted prefix. GServerListRefresh's TImpl is the download's callback and writes
 * that value into the settings file when the download succeeded. A process-wide flag makes the
 * refresh due once per run.
 */
#include "games/ServerConfig.h"

#include "net/ThreadDownload.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "storage/Settings.h"
#include "storage/SettingsKeys.h"
#include "storage/StorageLayout.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace qm::games
{
namespace
{

// Starts true so the first TakeServerRefreshDue gets true; exchange lets only one caller, on any
// thread, take it.
std::atomic<bool> g_refreshDue{true};

} // namespace

bool IsServerListCharacter(char16_t c)
{
    // Checked before the letter ranges, which would otherwise accept j and J.
    if (c == u'j' || c == u'J')
        return false;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    switch (c)
    {
    case u'.':
    case u'-':
    case u'_':
    case u'/':
    case u'\\':
    case u'|':
    case u',':
    case u' ':
        return true;
    default:
        return false;
    }
}

std::u16string AcceptedServerListPrefix(std::u16string_view text)
{
    size_t end = 0;
    // Stops at the first rejected character: "a.b;c" gives "a.b", and a text that starts with one
    // gives an empty string.
    while (end < text.size() && IsServerListCharacter(text[end]))
        ++end;
    return std::u16string(text.substr(0, end));
}

std::optional<std::u16string> ServerConfigFromFile(const std::u16string& path)
{
    const std::optional<uint64_t> size = fs::FileSize(path);
    if (!size || *size > kMaxServerListBytes)
        return std::nullopt;
    std::optional<std::string> bytes = fs::ReadFile(path);
    // A read shorter than the size found is refused, so a partly read file is never stored.
    if (!bytes || bytes->size() < *size)
        return std::nullopt;
    std::string_view text(*bytes);
    // A file that grew after the size check is cut back to the checked size.
    text = text.substr(0, static_cast<size_t>(*size));
    if (const size_t zero = text.find('\0'); zero != std::string_view::npos)
        text = text.substr(0, zero);
    std::u16string wide = FromAnsi(text);
    if (!wide.empty() && wide.front() == u'\xFEFF')
        wide.erase(0, 1);
    return AcceptedServerListPrefix(wide);
}

bool TakeServerRefreshDue()
{
    return g_refreshDue.exchange(false);
}

void ResetServerRefreshForTest()
{
    g_refreshDue.store(true);
}

class GServerListRefresh::TImpl : public GThreadDownloadCallBack
{
public:
    TImpl() : task(this) {}

    void OnProgress(uint32_t, uint32_t) override {}
    void OnError(std::u16string) override {}
    void OnFinished(bool success, std::u16string path) override
    {
        if (success)
        {
            // An empty accepted prefix is still written; only a failed download or a refused file
            // leaves the setting as it was.
            if (std::optional<std::u16string> value = ServerConfigFromFile(path))
                settings::WriteSetting(settings::SettingsFile(), settings::kMainSection,
                                       settings::kServerConfig, *value);
        }
    }

    GThreadDownload task;
};

GServerListRefresh::GServerListRefresh() : m_impl(std::make_unique<TImpl>()) {}

// The task stops (and waits for its thread) before the callback it reports
// to goes.
GServerListRefresh::~GServerListRefresh()
{
    m_impl->task.Stop();
}

bool GServerListRefresh::Refresh(const std::u16string& address)
{
    settings::SettingsFile();
    return m_impl->task.Start(address, storage::ConfigFolder() + kServerListFile);
}

bool GServerListRefresh::IsRunning() const
{
    return m_impl->task.IsRunning();
}

void GServerListRefresh::Wait()
{
    // The thread's routine includes OnFinished, so its end is the end of the
    // storing as well. Waiting on a running task would cancel it (Stop), so
    // wait for the thread to end on its own first.
    while (m_impl->task.IsRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m_impl->task.Stop();
}

} // namespace qm::games
