#pragma once

#include "maint/MaintenanceSource.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qm::maint
{

/// The player installer's file name, in the catalogue's maintenance folder
/// and in the update folder.
inline constexpr char16_t kFlashInstallerName[] = u"install_flash_player_ax.exe";

/// How a player installation ended.
enum class EFlashInstallResult : int
{
    kStarted = 0,        ///< the installer was started
    kCancelled = 1,      ///< the user declined or cancelled
    kDownloadFailed = 2, ///< the download failed, or the update folder could not be made
    kLaunchFailed = 3,   ///< the installer could not be started (or was not signed by the publisher)
};

/// The player installation without its window: downloads the installer into
/// the update folder on a worker thread and, once it has arrived, starts it.
/// The window that shows it calls Tick periodically on its own thread; the
/// worker thread only records the progress, the end and the path under a
/// lock.
class GFlashInstall
{
public:
    GFlashInstall();
    explicit GFlashInstall(TMaintenanceSource source);
    /// Stops a download still running and waits for its thread (the partial
    /// file is deleted by then).
    ~GFlashInstall();
    GFlashInstall(const GFlashInstall&) = delete;
    GFlashInstall& operator=(const GFlashInstall&) = delete;

    /// Makes the update folder when needed and starts the download of the
    /// installer into it. False when the folder cannot be made or the
    /// download cannot start: the installation has then ended with
    /// kDownloadFailed (Tick reports it). A second call while downloading
    /// does nothing and returns true.
    bool StartDownload();

    /// True from a successful StartDownload on (also once it has ended).
    bool IsDownloading() const;

    /// The user cancels: the download is told to stop without waiting. The
    /// installer is never started after this, even when its download had
    /// already finished. Tick reports kCancelled once the transfer has ended.
    void Cancel();

    /// Progress in percent: received / announced size; 0 while the size is
    /// unknown, 100 once the file has arrived; above 100 when the server
    /// sent more than it announced.
    double Percent() const;

    /// The progress tick, on the window's thread. Empty while the download
    /// runs (or has not been started). Once it has ended: starts the
    /// installer when it arrived with a valid signature (kStarted or
    /// kLaunchFailed; kLaunchFailed without a start when its signature
    /// "<name>.sig" is missing or wrong: it is then deleted), or gives
    /// kCancelled or kDownloadFailed. The result is given once and then
    /// repeated by every later call, without starting anything again.
    std::optional<EFlashInstallResult> Tick();

    /// The installer's place: update folder + kFlashInstallerName.
    static std::u16string TargetPath();

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

/// The text shown while downloading: "当前下载进度 " + percent with two
/// decimals + "%".
std::u16string ProgressText(double percent);

/// The message shown after the installation ended; empty for kStarted.
std::u16string ResultMessage(EFlashInstallResult result);

/// The caption of that message.
inline constexpr char16_t kFlashInstallCaption[] = u"Flash下载";

} // namespace qm::maint
