#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm
{
class GCommandSink;
}

namespace qm::games
{

/// Where the files of a game and the mirror list come from. The program uses
/// CatalogueAddresses(); tests point the workflow at a server of their own.
class GGameAddressCallback
{
public:
    virtual ~GGameAddressCallback() = default;
    /// The description text of a game.
    virtual std::u16string TextAddress(int32_t id) const = 0;
    /// The picture of a game.
    virtual std::u16string PictureAddress(int32_t id) const = 0;
    /// The movie of a game, on a mirror drawn for this one address.
    virtual std::u16string MovieAddress(int32_t id) const = 0;
    /// The remote mirror list ("searver.js").
    virtual std::u16string ServerListAddress() const = 0;
};

/// The addresses of the built-in catalogue host (net/Address.h).
const GGameAddressCallback& CatalogueAddresses();

/// What the workflow shows while a movie arrives (the download bar). Called
/// on the window thread and on download worker threads.
class GDownloadProgressCallback
{
public:
    virtual ~GDownloadProgressCallback() = default;
    virtual void BeginDownload(const std::u16string& name) = 0;
    virtual void SetPercent(int percent) = 0;
    virtual void ShowFailure(const std::u16string& text) = 0;
};

/// Percentage of a transfer: 0 when total is 0, 100 when done exceeds total,
/// else done * 100 / total rounded down.
int ProgressPercent(uint32_t total, uint32_t done);

/// The final name of a downloaded movie: path without a trailing ".tmp"
/// (letter case counts), else path itself.
std::u16string FinalMoviePath(const std::u16string& path);

/// Downloads one game at a time into the library: the record, the
/// description and the picture silently, the movie under a ".tmp" name with
/// its progress shown, then the movie renamed into place, the local pages
/// marked stale and the play command (8, [name], id) posted. Choosing
/// another game cancels the movie of the earlier one, which then falls
/// silent; only the latest game reports. Window thread only, except for the
/// reports, which run on the movie task's worker thread.
class GGameDownload
{
public:
    /// commands and progress may be null (nothing is then sent or shown);
    /// neither is owned and both, like addresses, must outlive the workflow.
    GGameDownload(GCommandSink* commands, GDownloadProgressCallback* progress,
                  const GGameAddressCallback& addresses);
    /// Cancels every task and waits for their threads, so no report arrives
    /// afterwards and no partial file stays behind.
    ~GGameDownload();
    GGameDownload(const GGameDownload&) = delete;
    GGameDownload& operator=(const GGameDownload&) = delete;

    /// Starts the download of the game named by the first argument with the
    /// id; false (and nothing written or started) for an empty list or id 0.
    bool Start(const std::vector<std::u16string>& arguments, int32_t id);

    /// True while the latest game's movie downloads and was not cancelled.
    bool IsDownloadRunning() const;

    /// Cancels the latest game's movie without waiting; it reports nothing
    /// more and its partial file goes.
    void StopDownload();

    /// The latest game (empty and 0 before the first).
    std::u16string GameName() const;
    int32_t GameId() const;

    /// Tasks still held: the latest movie and every task still running.
    size_t TaskCount() const;

    /// Waits until every task's thread has ended (tests and shutdown).
    void WaitForTasks();

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm::games
