#include "maint/VersionUpdate.h"

#include "maint/ProgramSignature.h"
#include "maint/VersionNumber.h"
#include "net/ThreadDownload.h"
#include "platform/Clock.h"
#include "platform/Number.h"
#include "platform/Thread.h"
#include "storage/Paths.h"
#include "storage/Settings.h"
#include "storage/SettingsKeys.h"
#include "storage/StorageLayout.h"
#include "storage/TempFile.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace qm::maint
{
namespace
{

using namespace qm::settings;

constexpr int64_t kSecondsPerDay = 86400;

int64_t WholeDaysSince(int64_t then)
{
    return (GClock::NowSeconds() - then) / kSecondsPerDay;
}

int64_t ReadTime(const std::u16string& file, const char16_t* key, std::u16string_view defaultValue)
{
    return TextToTime(ReadSetting(file, kVersionUpdateSection, key, defaultValue));
}

/// The package's place below the update folder, or empty when the published
/// name could leave it (absolute, empty, or with a ".." part): the file is
/// executed later, so it must never land anywhere else.
std::u16string SafeRelativeName(std::u16string name)
{
    for (auto& c : name)
    {
        if (c == u'\\')
            c = u'/';
    }
    if (name.empty() || name.front() == u'/' || name.back() == u'/')
        return {};
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find(u'/', start);
        if (end == std::u16string::npos)
            end = name.size();
        const std::u16string_view part(name.data() + start, end - start);
        if (part.empty() || part == u"." || part == u"..")
            return {};
        start = end + 1;
    }
    return name;
}

} // namespace

class GVersionUpdate::TImpl : public GThreadDownloadCallBack
{
public:
    explicit TImpl(TMaintenanceSource source)
        : m_source(WithDefaults(std::move(source))), m_checker(&TImpl::CheckRoutine, this)
    {
        m_stateFile = UpdateStateFile();
        m_firstSetup = ReadTime(m_stateFile, kFirstSetupTime, TimeToText(GClock::NowSeconds()));
        m_lastSetup = ReadTime(m_stateFile, kLastSetupTime, kTimeDefault);
        m_lastLoad = ReadTime(m_stateFile, kLastLoadTime, kTimeDefault);
        m_lastPrompt = ReadTime(m_stateFile, kLastSetupClewTime, kTimeDefault);
        m_setupPath = ReadSetting(m_stateFile, kVersionUpdateSection, kSetupFullPath, kSetupFullPathDefault);
    }

    ~TImpl() override
    {
        // A package still downloading is cancelled (its task waits for its
        // thread); the check itself is waited for.
        m_checker.Wait();
        m_packageTask.reset();
        // Written after both threads have ended, so the file holds their last
        // changes.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        WriteSetting(m_stateFile, kVersionUpdateSection, kFirstSetupTime, TimeToText(m_firstSetup));
        WriteSetting(m_stateFile, kVersionUpdateSection, kLastSetupTime, TimeToText(m_lastSetup));
        WriteSetting(m_stateFile, kVersionUpdateSection, kLastLoadTime, TimeToText(m_lastLoad));
        WriteSetting(m_stateFile, kVersionUpdateSection, kLastSetupClewTime, TimeToText(m_lastPrompt));
        WriteSetting(m_stateFile, kVersionUpdateSection, kSetupFullPath, m_setupPath);
    }

    void StartCheck(GUpdateOwnerCallback* owner)
    {
        m_checker.Wait();
        m_owner = owner;
        m_checker.Start();
    }

    void WaitUntilIdle()
    {
        m_checker.Wait();
        while (m_packageTask && m_packageTask->IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // GThreadDownloadCallBack, on the package task's thread.
    void OnProgress(uint32_t, uint32_t) override {}
    void OnError(std::u16string) override {}
    void OnFinished(bool success, std::u16string path) override
    {
        // The signature comes beside the package; a package without a valid
        // one is deleted and counts as not downloaded.
        if (success)
        {
            GThreadDownload::DownloadFile(nullptr, m_signatureAddress, path + kSignatureSuffix);
            success = KeepOnlyIfSigned(path, m_source.publisherKey);
        }
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            m_setupPath = path;
            if (success)
                m_lastLoad = GClock::NowSeconds();
        }
        if (success)
            Question();
    }

private:
    static void CheckRoutine(void* argument) { static_cast<TImpl*>(argument)->Check(); }

    void Check()
    {
        bool packageAtHand = false;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            if (WholeDaysSince(m_firstSetup) <= 7 || WholeDaysSince(m_lastSetup) <= 7)
                return;
            packageAtHand = WholeDaysSince(m_lastLoad) <= 7 && storage::Exists(m_setupPath);
        }
        if (packageAtHand)
            Question();
        else
            LookForNewVersion();
    }

    void LookForNewVersion()
    {
        storage::GTempFile descriptor;
        if (!descriptor.Create())
            return;
        // Filled through the descriptor held since the file was made: in the
        // shared temporary folder its name is never opened anew.
        if (!GThreadDownload::DownloadInto(descriptor.Handle(),
                                           m_source.maintenanceAddress(kUpdateDescriptorFile)))
            return;
        const std::u16string versionNo =
            ReadSetting(descriptor.Path(), kLoadInfoSection, kVersionNo, kVersionNoDefault);
        const std::u16string loadAddress = SafeRelativeName(
            ReadSetting(descriptor.Path(), kLoadInfoSection, kLoadAddress, kLoadAddressDefault));
        storage::RemoveFile(descriptor.Path());
        if (!IsNewerVersion(versionNo) || loadAddress.empty())
            return;

        const std::u16string remote = m_source.maintenanceAddress(loadAddress);
        const std::u16string target = storage::UpdateFolder() + loadAddress;
        if (storage::Exists(target))
            storage::RemoveFile(target);
        if (storage::Exists(target + kSignatureSuffix))
            storage::RemoveFile(target + kSignatureSuffix);
        const auto folder = storage::FolderOf(target);
        if (folder.ok && !storage::Exists(folder.folder))
            storage::CreateFolderTree(folder.folder);

        m_packageTask.reset(); // stops a previous download and waits for it
        m_signatureAddress = m_source.maintenanceAddress(loadAddress + kSignatureSuffix);
        m_packageTask = std::make_unique<GThreadDownload>(this);
        m_packageTask->Start(remote, target);
    }

    void Question()
    {
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            if (m_setupPath.empty() || !storage::Exists(m_setupPath))
                return;
            if (WholeDaysSince(m_lastPrompt) <= 1)
                return;
            // Never offer a package that could not be started.
            if (!KeepOnlyIfSigned(m_setupPath, m_source.publisherKey))
                return;
            m_lastPrompt = GClock::NowSeconds();
        }
        // The question waits for the user: no lock is held meanwhile.
        if (m_owner == nullptr || !m_owner->AskToInstall())
            return;
        std::u16string path;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            path = m_setupPath;
        }
        // Checked again right before the start: the file may have changed
        // while the question was open.
        if (!KeepOnlyIfSigned(path, m_source.publisherKey) || !m_source.launchInstaller(path))
            return;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            m_lastSetup = GClock::NowSeconds();
        }
        m_owner->RequestClose();
    }

    TMaintenanceSource m_source;
    GThread m_checker;
    std::u16string m_stateFile;
    std::recursive_mutex m_lock; // guards the times and the setup path
    int64_t m_firstSetup = 0;
    int64_t m_lastSetup = 0;
    int64_t m_lastLoad = 0;
    int64_t m_lastPrompt = 0;
    std::u16string m_setupPath;
    std::unique_ptr<GThreadDownload> m_packageTask;
    std::u16string m_signatureAddress; ///< of the package being downloaded
    GUpdateOwnerCallback* m_owner = nullptr;
};

GVersionUpdate::GVersionUpdate() : GVersionUpdate(TMaintenanceSource{}) {}

GVersionUpdate::GVersionUpdate(TMaintenanceSource source) : m_impl(std::make_unique<TImpl>(std::move(source)))
{
}

GVersionUpdate::~GVersionUpdate() = default;

void GVersionUpdate::StartCheck(GUpdateOwnerCallback* owner)
{
    m_impl->StartCheck(owner);
}

void GVersionUpdate::WaitUntilIdle()
{
    m_impl->WaitUntilIdle();
}

} // namespace qm::maint
