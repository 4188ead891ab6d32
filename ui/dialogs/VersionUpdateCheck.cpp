/*
 * Connects the update checker, which runs on its own threads, to the window thread. TImpl is the
 * checker's owner callback. AskToInstall posts the question to the application object and blocks
 * the calling thread on a TPendingAnswer until the window thread has answered. RequestClose posts
 * a close request to the owner window. A shared closing flag and the pending pointer let the
 * destructor answer No to a blocked question before it destroys the checker.
 */
#include "ui/dialogs/VersionUpdateCheck.h"

#include "maint/VersionUpdate.h"
#include "ui/controls/MessageBoxes.h"
#include "ui/controls/WindowPost.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace qm
{
namespace
{

// The default TAsk: shows the update question owned by owner and is true only for Yes.
bool AskWithMessageBox(QWidget* owner)
{
    return AnsweredYes(*MakeUpdateQuestion(owner));
}

/// One question on its way to the window thread and back.
struct TPendingAnswer
{
    std::mutex mutex;
    std::condition_variable done;
    // Guards the wait against spurious wakeups; yes is only read once this is true.
    bool answered = false;
    bool yes = false;
};

} // namespace

class GVersionUpdateCheck::TImpl : public maint::GUpdateOwnerCallback
{
public:
    // An empty function falls back to the message box.
    TImpl(TAsk askFunction, maint::TMaintenanceSource seams)
        : ask(askFunction ? std::move(askFunction) : TAsk(&AskWithMessageBox)),
          update(std::make_unique<maint::GVersionUpdate>(std::move(seams)))
    {
    }

    ~TImpl() override
    {
        // Nobody may wait for an answer any more: the checker can end.
        closing->store(true);
        {
            std::lock_guard<std::mutex> guard(pendingMutex);
            // AskToInstall releases the answer's mutex before it takes pendingMutex, so these two
            // locks are never taken in the opposite order.
            if (pending)
            {
                std::lock_guard<std::mutex> answerGuard(pending->mutex);
                pending->answered = true;
                pending->yes = false;
                pending->done.notify_all();
            }
        }
        // Reset last, because ending the checker needs its thread to leave AskToInstall, which the
        // No answer above allows.
        update.reset();
    }

    // On the checker's or the package task's thread.
    bool AskToInstall() override
    {
        if (closing->load())
            return false;
        // Shared by this thread and the posted call, so the answer lives until the later of the
        // two is done with it.
        auto answer = std::make_shared<TPendingAnswer>();
        {
            std::lock_guard<std::mutex> guard(pendingMutex);
            pending = answer;
        }
        // The posted call captures copies of the guarded window, the flag and the ask function,
        // never this, so it still runs correctly after TImpl is gone.
        QPointer<QWidget> window = owner;
        auto stop = closing;
        TAsk askOnWindowThread = ask;
        QMetaObject::invokeMethod(
            qApp,
            [answer, window, stop, askOnWindowThread]()
            {
                // Answers No without asking when closing has started or the owner window is gone.
                const bool yes = !stop->load() && window && askOnWindowThread(window.data());
                std::lock_guard<std::mutex> guard(answer->mutex);
                answer->answered = true;
                answer->yes = yes;
                answer->done.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(answer->mutex);
        answer->done.wait(lock, [&] { return answer->answered; });
        // An answer that arrives while closing counts as No.
        const bool yes = answer->yes && !closing->load();
        lock.unlock();
        std::lock_guard<std::mutex> guard(pendingMutex);
        // Clears pending only if it still points at this answer.
        if (pending == answer)
            pending.reset();
        return yes;
    }

    // On the checker's or the package task's thread.
    void RequestClose() override
    {
        PostToWindow(owner, [](QWidget& window) { window.close(); });
    }

    TAsk ask;
    QPointer<QWidget> owner;
    // Shared so that posted calls can still read the flag after TImpl is destroyed.
    std::shared_ptr<std::atomic<bool>> closing = std::make_shared<std::atomic<bool>>(false);
    std::mutex pendingMutex;
    std::shared_ptr<TPendingAnswer> pending;
    std::unique_ptr<maint::GVersionUpdate> update;
};

GVersionUpdateCheck::GVersionUpdateCheck(TAsk ask, maint::TMaintenanceSource seams)
    : m_impl(std::make_unique<TImpl>(std::move(ask), std::move(seams)))
{
}

GVersionUpdateCheck::~GVersionUpdateCheck() = default;

void GVersionUpdateCheck::Start(QWidget* owner)
{
    // The owner is set before StartCheck, so the checker's first question already sees it.
    m_impl->owner = owner;
    m_impl->update->StartCheck(m_impl.get());
}

} // namespace qm
