#pragma once

#include "maint/MaintenanceSource.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qm::maint
{

/// The question shown when a downloaded update is ready, and its caption.
inline constexpr char16_t kUpdateQuestion[] = u"新版本已经下载完毕，是否更新?";
inline constexpr char16_t kUpdateCaption[] = u"升级提示";

/// What the update checker asks of the window it works for. Both operations
/// are called on worker threads.
class GUpdateOwnerCallback
{
public:
    virtual ~GUpdateOwnerCallback() = default;

    /// Shows kUpdateQuestion (Yes/No) owned by the main window and waits for
    /// the answer; true for Yes. Must answer No at once once the program is
    /// closing, so the checker can be destroyed.
    virtual bool AskToInstall() = 0;

    /// Asks the main window to close, so the setup package can replace the
    /// program.
    virtual void RequestClose() = 0;
};

/// The once-per-run check for a newer version. It looks only 8 whole days
/// after the first run and after the last started update; then it fetches the
/// update descriptor ("config.ini" in the catalogue's maintenance folder),
/// downloads a newer setup package into the update folder and offers it at
/// most every 2 days. A package is kept, offered and started only while its
/// published signature ("<name>.sig") verifies with the publisher's key;
/// otherwise it is deleted, silently. Its state lives in the update state file: read when the
/// checker is made, written back when it is destroyed.
class GVersionUpdate
{
public:
    GVersionUpdate();
    explicit GVersionUpdate(TMaintenanceSource source);
    /// Waits for the check to end and cancels a package download, then writes
    /// the state. The owner must already answer No to any question.
    ~GVersionUpdate();
    GVersionUpdate(const GVersionUpdate&) = delete;
    GVersionUpdate& operator=(const GVersionUpdate&) = delete;

    /// Waits for a check still running, then starts one on its own thread.
    /// The owner (may be null: then nothing is asked) is not owned.
    void StartCheck(GUpdateOwnerCallback* owner);

    /// Waits until the check and a package download it started have ended.
    void WaitUntilIdle();

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm::maint
