#pragma once

#include "games/GameDownload.h"

#include <memory>
#include <string>

class QWidget;

namespace qm
{

/// The strip above the download page: what is being downloaded, a progress
/// control with the percentage beside it ("已完成37%"), a connecting
/// animation until the first percentage arrives, and failures in red.
/// BeginDownload, SetPercent and ShowFailure may be called from any thread:
/// they only post the text to the bar's window, and every widget change
/// happens when the window thread takes the message. Texts posted after the
/// window is gone are dropped.
class GDownloadBar final : public games::GDownloadProgressCallback
{
public:
    GDownloadBar();
    /// Deletes the window if it still exists.
    ~GDownloadBar() override;
    GDownloadBar(const GDownloadBar&) = delete;
    GDownloadBar& operator=(const GDownloadBar&) = delete;

    /// Makes the bar's window, visible, in `parent`. False without a parent
    /// or when already made.
    bool Create(QWidget* parent);
    QWidget* Window() const;

    /// Message "正在下载" + name ("。" shown as ".") + the patience note; the
    /// status field animates "连接中..." until a percentage arrives.
    void BeginDownload(const std::u16string& name) override;
    /// Status "已完成" + percent + "%", progress control at percent.
    void SetPercent(int percent) override;
    /// The text in red in the message field, status "已完成0%", progress 0.
    void ShowFailure(const std::u16string& text) override;

    /// What the bar shows now (window thread).
    std::u16string StatusText() const;
    std::u16string MessageText() const;
    int ProgressPosition() const;
    bool InFailureMode() const;
    /// Whether the status timer runs (it stops one tick after the last text).
    bool TimerActive() const;

    /// The message shown for a download of `name`.
    static std::u16string DownloadingText(const std::u16string& name);

    /// Milliseconds between two status updates.
    static constexpr int kTimerMs = 100;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
