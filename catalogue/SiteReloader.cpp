/*
 * Keeps a catalogue site built from the data folder's games.txt and rebuilds it when the file's
 * modification time or size changes. The constructor reads the list once. Afterwards Current()
 * compares a fresh stamp with the held one under a mutex, at most once a second, and swaps in a
 * new shared site when they differ. Callers holding the old pointer keep that site alive. A failed
 * stat or read leaves the previous site and stamp in place.
 */
#include "catalogue/SiteReloader.h"

#include "platform/FileSystem.h"
#include "platform/Text.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace qm::catalogue
{

namespace
{

struct TStamp
{
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    int64_t size = -1;
    bool operator==(const TStamp&) const = default;
};

std::optional<TStamp> StampOf(const std::u16string& path)
{
    struct stat info
    {
    };
    if (::stat(Utf16ToUtf8(path).c_str(), &info) != 0)
        return std::nullopt;
    // Nanosecond modification time plus size: two writes within the same second still differ when
    // the file system records nanoseconds.
    return TStamp{info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_size};
}

} // namespace

class GSiteReloader::TImpl
{
public:
    TImpl(TSiteOptions options, std::function<void(const std::string&)> problems)
        : m_options(std::move(options)), m_problems(std::move(problems)),
          m_list(m_options.dataFolder + u"games.txt")
    {
        Reload();
        m_lastCheck = std::chrono::steady_clock::now();
    }

    // Decided by the constructor's read; true once any read has succeeded.
    bool Loaded() const { return m_site != nullptr; }

    std::shared_ptr<const GCatalogueSite> Current()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto now = std::chrono::steady_clock::now();
        // Bounds the stat calls: a hundred requests within one second cost one stat.
        if (now - m_lastCheck >= std::chrono::seconds(1))
        {
            m_lastCheck = now;
            // A missing file stats as nullopt, which differs from a held stamp, so Reload runs,
            // returns early and keeps the old site.
            if (StampOf(m_list) != m_stamp)
                Reload();
        }
        return m_site;
    }

private:
    void Reload()
    {
        // The stamp is taken before the read: a change during the read is
        // seen at the next check.
        std::optional<TStamp> stamp = StampOf(m_list);
        std::optional<std::string> text = fs::ReadFile(m_list);
        if (!stamp || !text)
            return;
        // The stamp is stored only after a successful read, so a failed read is tried again at the
        // next check.
        m_stamp = stamp;
        GCatalogueData data = GCatalogueData::Parse(*text);
        if (m_problems)
            for (const std::string& problem : data.Problems())
                m_problems(problem);
        // Earlier holders of the old site keep it until they release their pointer.
        m_site = std::make_shared<const GCatalogueSite>(m_options, std::move(data));
    }

    TSiteOptions m_options;
    std::function<void(const std::string&)> m_problems;
    std::u16string m_list;
    std::mutex m_mutex;
    std::shared_ptr<const GCatalogueSite> m_site;
    std::optional<TStamp> m_stamp;
    std::chrono::steady_clock::time_point m_lastCheck;
};

GSiteReloader::GSiteReloader(TSiteOptions options, std::function<void(const std::string&)> problems)
    : m_impl(std::make_unique<TImpl>(std::move(options), std::move(problems)))
{
}

GSiteReloader::~GSiteReloader() = default;

bool GSiteReloader::Loaded() const
{
    return m_impl->Loaded();
}

std::shared_ptr<const GCatalogueSite> GSiteReloader::Current()
{
    return m_impl->Current();
}

} // namespace qm::catalogue
