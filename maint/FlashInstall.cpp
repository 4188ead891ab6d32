#include "maint/FlashInstall.h"

#include "maint/ProgramSignature.h"
#include "net/ThreadDownload.h"
#include "platform/Text.h"
#include "storage/Paths.h"
#include "storage/StorageLayout.h"

#include <charconv>
#include <mutex>

namespace qm::maint
{

class GFlashInstall::TImpl final : public GThreadDownloadCallBack
{
public:
    explicit TImpl(TMaintenanceSource source) : m_source(WithDefaults(std::move(source))) {}

    ~TImpl() override
    {
        // Stops the transfer and waits for its thread before the callback
        // object goes away.
        m_task.reset();
    }

    bool StartDownload()
    {
        if (m_downloading || m_result)
            return m_downloading;
        const std::u16string folder = storage::UpdateFolder();
        if (!storage::IsFolder(folder) && !storage::CreateFolderTree(folder))
        {
            m_result = EFlashInstallResult::kDownloadFailed;
            return false;
        }
        m_task = std::make_unique<GThreadDownload>(this);
        if (!m_task->Start(m_source.maintenanceAddress(kFlashInstallerName), TargetPath()))
        {
            m_task.reset();
            m_result = EFlashInstallResult::kDownloadFailed;
            return false;
        }
        m_downloading = true;
        return true;
    }

    void Cancel()
    {
        m_cancelled = true;
        if (m_task != nullptr)
            m_task->Cancel();
    }

    double Percent() const
    {
        std::lock_guard guard(m_lock);
        return m_percent;
    }

    std::optional<EFlashInstallResult> Tick()
    {
        if (m_result || !m_downloading)
            return m_result;
        // Whether the thread still runs is read before the finished flag:
        // a thread that reported its end is then never taken for one that
        // ended silently.
        const bool running = m_task->IsRunning();
        bool finished = false;
        bool rejected = false;
        std::u16string path;
        {
            std::lock_guard guard(m_lock);
            finished = m_finished;
            rejected = m_rejected;
            path = m_installerPath;
        }
        if (!finished && running)
            return std::nullopt;
        // The task may end without a report: once cancelled it is silenced,
        // and a target file it cannot create ends it at once.
        if (m_cancelled)
            m_result = EFlashInstallResult::kCancelled;
        else if (rejected)
            m_result = EFlashInstallResult::kLaunchFailed;
        else if (path.empty())
            m_result = EFlashInstallResult::kDownloadFailed;
        else
            m_result = m_source.launchInstaller(path) ? EFlashInstallResult::kStarted
                                                      : EFlashInstallResult::kLaunchFailed;
        return m_result;
    }

    bool IsDownloading() const { return m_downloading; }

    // GThreadDownloadCallBack, on the task's worker thread.
    void OnProgress(uint32_t total, uint32_t done) override
    {
        if (total == 0)
            return;
        std::lock_guard guard(m_lock);
        m_percent = static_cast<double>(done) / static_cast<double>(total) * 100.0;
    }
    void OnError(std::u16string) override {}
    void OnFinished(bool success, std::u16string path) override
    {
        // The signature beside the installer is fetched and checked here, on
        // the task's thread (a large installer takes a moment to check); an
        // installer without a valid one is deleted and never started.
        bool signedByPublisher = false;
        if (success)
        {
            GThreadDownload::DownloadFile(nullptr, m_source.maintenanceAddress(SignatureName()),
                                          path + kSignatureSuffix);
            signedByPublisher = KeepOnlyIfSigned(path, m_source.publisherKey);
        }
        std::lock_guard guard(m_lock);
        m_finished = true;
        m_rejected = success && !signedByPublisher;
        if (success)
            m_percent = 100.0;
        if (signedByPublisher)
            m_installerPath = std::move(path);
        else
            m_installerPath.clear();
    }

private:
    static std::u16string SignatureName() { return std::u16string(kFlashInstallerName) + kSignatureSuffix; }

    TMaintenanceSource m_source;
    mutable std::mutex m_lock; ///< guards percent, finished and the installer path
    std::unique_ptr<GThreadDownload> m_task;
    bool m_downloading = false;
    bool m_cancelled = false;
    double m_percent = 0.0;
    bool m_finished = false;
    bool m_rejected = false; ///< arrived, but its signature is missing or wrong
    std::u16string m_installerPath;
    std::optional<EFlashInstallResult> m_result;
};

GFlashInstall::GFlashInstall() : GFlashInstall(TMaintenanceSource{}) {}

GFlashInstall::GFlashInstall(TMaintenanceSource source) : m_impl(std::make_unique<TImpl>(std::move(source)))
{
}

GFlashInstall::~GFlashInstall() = default;

bool GFlashInstall::StartDownload()
{
    return m_impl->StartDownload();
}

bool GFlashInstall::IsDownloading() const
{
    return m_impl->IsDownloading();
}

void GFlashInstall::Cancel()
{
    m_impl->Cancel();
}

double GFlashInstall::Percent() const
{
    return m_impl->Percent();
}

std::optional<EFlashInstallResult> GFlashInstall::Tick()
{
    return m_impl->Tick();
}

std::u16string GFlashInstall::TargetPath()
{
    return storage::UpdateFolder() + kFlashInstallerName;
}

std::u16string ProgressText(double percent)
{
    // Independent of the C locale, which the window toolkit sets from the
    // user's environment: always a decimal point.
    char number[64];
    const auto end = std::to_chars(number, number + sizeof number, percent, std::chars_format::fixed, 2);
    return u"当前下载进度 " + Utf8ToUtf16(std::string(number, end.ptr)) + u"%";
}

std::u16string ResultMessage(EFlashInstallResult result)
{
    switch (result)
    {
    case EFlashInstallResult::kStarted:
        return {};
    case EFlashInstallResult::kCancelled:
        return u"用户取消下载Flash播放器!";
    case EFlashInstallResult::kDownloadFailed:
        return u"网络存在异常，导致下载失败，\r\n请检查网络或稍后重试!";
    case EFlashInstallResult::kLaunchFailed:
        return u"安装Flash播放器失败，\r\n请稍后重试!";
    }
    return {};
}

} // namespace qm::maint
