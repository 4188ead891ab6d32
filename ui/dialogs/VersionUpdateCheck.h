#pragma once

#include "maint/VersionUpdate.h"
#include "ui/dialogs/UpdateCheck.h"

#include <functional>
#include <memory>

namespace qm
{

/// The frame's version check: runs the update checker and shows its question
/// on the window thread, as a message box owned by the main window, while the
/// checker's thread waits for the answer.
class GVersionUpdateCheck : public GUpdateCheck
{
public:
    /// Asks the question on the window thread; true for Yes. Tests give the
    /// answer; the default shows the message box.
    using TAsk = std::function<bool(QWidget* owner)>;

    explicit GVersionUpdateCheck(TAsk ask = {}, maint::TMaintenanceSource seams = {});
    /// Answers No to a question still waiting, then ends the checker (which
    /// writes its state).
    ~GVersionUpdateCheck() override;
    GVersionUpdateCheck(const GVersionUpdateCheck&) = delete;
    GVersionUpdateCheck& operator=(const GVersionUpdateCheck&) = delete;

    void Start(QWidget* owner) override;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
