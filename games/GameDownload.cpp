#include "games/GameDownload.h"

#include "games/MovieCheck.h"
#include "net/Address.h"
#include "net/CommandSink.h"
#include "net/HttpTransfer.h"
#include "net/ThreadDownload.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "storage/GameRecords.h"
#include "storage/LocalPagesFlag.h"

#include <algorithm>
#include <chrono>
#include <list>
#include <mutex>
#include <thread>

namespace qm::games
{
namespace
{

constexpr char16_t kTempSuffix[] = u".tmp";
constexpr size_t kTempSuffixLength = 4;

class GCatalogueAddresses final : public GGameAddressCallback
{
public:
    std::u16string TextAddress(int32_t id) const override { return net::TextAddress(id); }
    std::u16string PictureAddress(int32_t id) const override { return net::PictureAddress(id); }
    std::u16string MovieAddress(int32_t id) const override { return net::MovieAddress(id); }
    std::u16string ServerListAddress() const override
    {
        return net::RemotePageAddress(net::page::kServerList, {}, 0);
    }
};

} // namespace

const GGameAddressCallback& CatalogueAddresses()
{
    static const GCatalogueAddresses addresses;
    return addresses;
}

int ProgressPercent(uint32_t total, uint32_t done)
{
    if (total == 0)
        return 0;
    if (done > total)
        return 100;
    return static_cast<int>(static_cast<uint64_t>(done) * 100u / total);
}

std::u16string FinalMoviePath(const std::u16string& path)
{
    if (path.size() >= kTempSuffixLength &&
        path.compare(path.size() - kTempSuffixLength, kTempSuffixLength, kTempSuffix) == 0)
        return path.substr(0, path.size() - kTempSuffixLength);
    return path;
}

class GGameDownload::TImpl
{
public:
    class TMovieListener;

    /// One task of the list. The movie task reports to its own listener,
    /// which knows its game; the task goes before its listener.
    struct TTask
    {
        std::u16string path;
        std::unique_ptr<TMovieListener> listener; ///< movie tasks only
        std::unique_ptr<GThreadDownload> task;
        bool cancelled = false;
    };

    /// What the movie task of one game hears. It reports only while it is
    /// the current listener: the check and the report happen under the
    /// workflow's lock, so once the window thread has replaced or dropped
    /// it, nothing more of it reaches the bar or the frame.
    class TMovieListener final : public GThreadDownloadCallBack
    {
    public:
        TMovieListener(TImpl& owner, std::u16string name, int32_t id)
            : m_owner(owner), m_name(std::move(name)), m_id(id)
        {
        }

        void OnProgress(uint32_t total, uint32_t done) override
        {
            std::lock_guard lock(m_owner.mutex);
            if (m_owner.current == this && m_owner.progress != nullptr)
                m_owner.progress->SetPercent(ProgressPercent(total, done));
        }

        void OnError(std::u16string text) override
        {
            std::lock_guard lock(m_owner.mutex);
            if (m_owner.current != this)
                return;
            m_lastError = text;
            if (m_owner.progress != nullptr)
                m_owner.progress->ShowFailure(text);
        }

        void OnFinished(bool success, std::u16string path) override
        {
            std::lock_guard lock(m_owner.mutex);
            if (m_owner.current != this)
            {
                // Superseded after its transfer completed: nobody wants the
                // movie under its temporary name any more.
                if (success)
                    fs::RemoveFile(path);
                return;
            }
            if (m_owner.progress != nullptr)
                m_owner.progress->SetPercent(0);
            if (!success)
            {
                if (m_owner.progress != nullptr)
                    m_owner.progress->ShowFailure(m_lastError.empty() ? transfer_text::kFailed : m_lastError);
                return;
            }
            // A mirror can answer with anything under status 200 (an error
            // page, a file of another kind): what the game host would refuse
            // to play is a failed download, never a movie of the library.
            if (!IsMovieFile(path))
            {
                fs::RemoveFile(path);
                if (m_owner.progress != nullptr)
                    m_owner.progress->ShowFailure(transfer_text::kFailed);
                return;
            }
            const std::u16string finalPath = FinalMoviePath(path);
            if (finalPath != path)
            {
                // The rename replaces an older movie in one step: it stays
                // playable until the new one is in place.
                if (!fs::Rename(path, finalPath))
                {
                    // The movie is not in place: say so instead of asking the
                    // frame to play a file that does not exist.
                    fs::RemoveFile(path);
                    if (m_owner.progress != nullptr)
                        m_owner.progress->ShowFailure(transfer_text::kWriteFailed);
                    return;
                }
            }
            storage::MarkLocalPagesStale();
            if (m_owner.commands != nullptr)
                m_owner.commands->PostCommand(command::kPlay, {m_name}, m_id);
        }

    private:
        TImpl& m_owner;
        const std::u16string m_name;
        const int32_t m_id;
        std::u16string m_lastError; ///< written and read on the task's thread only
    };

    TImpl(GCommandSink* c, GDownloadProgressCallback* p, const GGameAddressCallback& a)
        : commands(c), progress(p), addresses(a)
    {
    }

    ~TImpl()
    {
        {
            std::lock_guard lock(mutex);
            current = nullptr;
        }
        for (TTask& t : tasks)
            t.task->Cancel();
        // Each task waits for its thread; the cancelled transfers end within
        // a moment and delete their partial files.
        while (!tasks.empty())
            Drop(tasks.begin());
    }

    /// The task list entry of the current movie; null when there is none.
    TTask* CurrentTask()
    {
        for (TTask& t : tasks)
            if (t.listener != nullptr && t.listener.get() == current)
                return &t;
        return nullptr;
    }

    /// Silences the current movie and cancels its transfer.
    void CancelCurrent()
    {
        TTask* task = nullptr;
        {
            std::lock_guard lock(mutex);
            task = CurrentTask();
            current = nullptr;
        }
        if (task != nullptr)
        {
            task->cancelled = true;
            task->task->Cancel();
        }
    }

    /// Destroys one task (waiting for its thread). A cancelled movie whose
    /// transfer had completed leaves its temporary file; it goes unless a
    /// newer task writes the same file.
    std::list<TTask>::iterator Drop(std::list<TTask>::iterator it)
    {
        const bool movie = it->listener != nullptr;
        const std::u16string path = it->path;
        it->task.reset();
        it = tasks.erase(it);
        if (movie && !WrittenByOther(path))
            fs::RemoveFile(path);
        return it;
    }

    bool WrittenByOther(const std::u16string& path) const
    {
        return std::any_of(tasks.begin(), tasks.end(),
                           [&](const TTask& t) { return t.path == path && t.task->IsRunning(); });
    }

    /// Keeps the current movie and every task still running.
    void Prune()
    {
        for (auto it = tasks.begin(); it != tasks.end();)
        {
            const bool isCurrent = it->listener != nullptr && it->listener.get() == current;
            if (isCurrent || it->task->IsRunning())
                ++it;
            else
                it = Drop(it);
        }
    }

    /// A transfer still writing the same file (the same game chosen again)
    /// would delete the new file when it notices its cancellation: it is
    /// stopped first.
    void StopWritersOf(const std::u16string& path)
    {
        for (auto it = tasks.begin(); it != tasks.end();)
        {
            if (it->path == path && it->task->IsRunning())
            {
                it->cancelled = true;
                it->task->Stop();
                it = Drop(it);
            }
            else
                ++it;
        }
    }

    void StartTask(const std::u16string& address, const std::u16string& path,
                   std::unique_ptr<TMovieListener> listener)
    {
        StopWritersOf(path);
        TTask entry;
        entry.path = path;
        entry.listener = std::move(listener);
        entry.task = std::make_unique<GThreadDownload>(entry.listener.get());
        TTask& added = tasks.emplace_back(std::move(entry));
        if (added.listener != nullptr)
        {
            std::lock_guard lock(mutex);
            current = added.listener.get();
        }
        added.task->Start(address, path);
    }

    GCommandSink* const commands;
    GDownloadProgressCallback* const progress;
    const GGameAddressCallback& addresses;

    std::mutex mutex;                  ///< guards current against the reporting threads
    TMovieListener* current = nullptr; ///< the latest game's movie; the only one that reports
    std::list<TTask> tasks;
    std::u16string gameName;
    int32_t gameId = 0;
};

GGameDownload::GGameDownload(GCommandSink* commands, GDownloadProgressCallback* progress,
                             const GGameAddressCallback& addresses)
    : m_impl(std::make_unique<TImpl>(commands, progress, addresses))
{
}

GGameDownload::~GGameDownload() = default;

bool GGameDownload::Start(const std::vector<std::u16string>& arguments, int32_t id)
{
    if (arguments.empty() || id == 0)
        return false;
    TImpl& impl = *m_impl;
    impl.Prune();
    impl.gameName = arguments.front();
    impl.gameId = id;
    // Shown before any task starts, so the first percentage of a fast
    // transfer cannot arrive ahead of it.
    if (impl.progress != nullptr)
        impl.progress->BeginDownload(impl.gameName);

    const bool recorded = storage::RecordDownloadStart(
        id, impl.gameName, GClock::NowSeconds(),
        [&](storage::EGameFile file, const std::u16string& target)
        {
            switch (file)
            {
            case storage::EGameFile::Description:
                impl.StartTask(impl.addresses.TextAddress(id), target, nullptr);
                break;
            case storage::EGameFile::Picture:
                impl.StartTask(impl.addresses.PictureAddress(id), target, nullptr);
                break;
            case storage::EGameFile::Movie:
                impl.CancelCurrent();
                impl.StartTask(impl.addresses.MovieAddress(id), target + kTempSuffix,
                               std::make_unique<TImpl::TMovieListener>(impl, impl.gameName, id));
                break;
            }
        });
    if (!recorded)
    {
        // No game folder, so no file could be written: the earlier game is
        // superseded all the same, and the bar says why nothing arrives.
        impl.CancelCurrent();
        if (impl.progress != nullptr)
            impl.progress->ShowFailure(transfer_text::kWriteFailed);
    }
    return true;
}

bool GGameDownload::IsDownloadRunning() const
{
    TImpl::TTask* task = nullptr;
    {
        std::lock_guard lock(m_impl->mutex);
        task = m_impl->CurrentTask();
    }
    return task != nullptr && !task->cancelled && task->task->IsRunning();
}

void GGameDownload::StopDownload()
{
    m_impl->CancelCurrent();
}

std::u16string GGameDownload::GameName() const
{
    return m_impl->gameName;
}

int32_t GGameDownload::GameId() const
{
    return m_impl->gameId;
}

size_t GGameDownload::TaskCount() const
{
    return m_impl->tasks.size();
}

void GGameDownload::WaitForTasks()
{
    for (const TImpl::TTask& t : m_impl->tasks)
    {
        while (t.task->IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace qm::games
