#pragma once

#include "maint/FlashInstall.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qm
{

/// The player installation dialog (resource 2035): asks whether to download
/// the player, then shows the download's progress, starts the installer once
/// it has arrived and closes with the installation's result.
class GFlashInstallDialog final : public QDialog
{
public:
    static constexpr int kResourceId = 2035;
    static constexpr int kTimerPeriodMs = 100;

    /// The installation uses the seams (empty: the catalogue and the real
    /// installer launch).
    explicit GFlashInstallDialog(QWidget* parent, maint::TMaintenanceSource seams = {});
    /// Stops a download still running and waits for it.
    ~GFlashInstallDialog() override;
    GFlashInstallDialog(const GFlashInstallDialog&) = delete;
    GFlashInstallDialog& operator=(const GFlashInstallDialog&) = delete;

    /// The controls: the text (2037), the progress bar (2036), "确定" (1)
    /// and "取消" (2).
    QLabel& Text() const;
    QProgressBar& Progress() const;
    QPushButton& OkButton() const;
    QPushButton& CancelButton() const;

    /// True while the progress tick runs (from the start of the download to
    /// its end).
    bool IsTicking() const;

    /// How the installation ended: kCancelled until it has ended otherwise,
    /// so a dialog closed from outside never counts as started.
    maint::EFlashInstallResult Outcome() const;

    /// Button 2, the Esc key and the close box: while downloading the
    /// download is cancelled and the dialog stays until it has ended;
    /// otherwise the dialog closes with kCancelled.
    void reject() override;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

/// What RunFlashInstall asks of the desktop; empty functions mean the real
/// ones.
struct TFlashInstallSeams
{
    maint::TMaintenanceSource install;
    /// Runs the dialog modally until it closes (real: exec()).
    std::function<void(GFlashInstallDialog& dialog)> runDialog;
    /// Shows the result message owned by the parent with one OK button and
    /// waits for it (real: a message box). The text is the exact message,
    /// with its CR LF line break.
    std::function<void(QWidget* parent, const std::u16string& caption, const std::u16string& text)>
        showMessage;
};

/// Shows the dialog modally over parent (may be null) and, once it has
/// closed, the message of its result. Returns the result.
maint::EFlashInstallResult RunFlashInstall(QWidget* parent, TFlashInstallSeams seams = {});

} // namespace qm
