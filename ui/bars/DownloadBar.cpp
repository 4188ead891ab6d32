/*
 * Shows download progress in a strip of two labels and a progress control. The public calls only
 * build a TBarMessage and post it to the bar's window. There, Handle changes the widgets and puts
 * the next status text into m_pending. A QBasicTimer then shows m_pending on the following tick.
 * The connecting texts keep cycling until another text replaces them, and any other text is shown
 * once. The timer stops on the tick after that.
 */
#include "ui/bars/DownloadBar.h"

#include "platform/Number.h"
#include "ui/controls/WindowPost.h"

#include <QBasicTimer>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QString>
#include <QTimerEvent>
#include <QWidget>
#include <array>
#include <optional>

namespace qm
{
namespace
{

constexpr char16_t kDownloadingBefore[] = u"正在下载";
constexpr char16_t kDownloadingAfter[] = u"，请稍候，部分游戏较大，请耐心等候。";
constexpr char16_t kDoneBefore[] = u"已完成";
// Put in the status field on failure, so the status resets to zero whatever percentage was shown
// before.
constexpr char16_t kFailedStatus[] = u"已完成0%";

/// The connecting animation, in the order it cycles.
const std::array<std::u16string, 4> kConnecting = {u"连接中...", u"连接中", u"连接中.", u"连接中.."};

const QColor kFieldBackground(253, 246, 227);
const QColor kRed(255, 0, 0);
const QColor kGrey(85, 85, 85);

QString ToQString(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

/// One posted request; its text goes with it and is freed with it.
struct TBarMessage
{
    enum class TKind
    {
        Begin,
        Percent,
        Failure,
    };

    TKind kind;
    std::optional<std::u16string> text;
    // Used only by Percent messages; Begin and Failure carry 0.
    int percent;
};

class GBarWindow final : public QWidget
{
public:
    explicit GBarWindow(QWidget* parent)
        : QWidget(parent), m_status(new QLabel(this)), m_message(new QLabel(this)),
          m_progress(new QProgressBar(this))
    {
        m_status->setObjectName(QStringLiteral("status"));
        m_message->setObjectName(QStringLiteral("message"));
        m_progress->setObjectName(QStringLiteral("progress"));
        // Both labels get the same plain-text format and background; only their text colours
        // differ.
        for (QLabel* field : {m_status, m_message})
        {
            // The message holds the game's name from the catalogue: never
            // read as markup (a picture tag would read any file, or a device
            // that never ends, on the window thread).
            field->setTextFormat(Qt::PlainText);
            field->setAutoFillBackground(true);
            QPalette palette = field->palette();
            palette.setColor(QPalette::Window, kFieldBackground);
            field->setPalette(palette);
        }
        m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_message->setWordWrap(true);
        m_progress->setRange(0, 100);
        m_progress->setValue(0);
        m_progress->setTextVisible(false);
        SetTextColour(m_status, kRed);
        SetTextColour(m_message, kGrey);
    }

    QLabel* Status() const { return m_status; }
    QLabel* Message() const { return m_message; }
    QProgressBar* Progress() const { return m_progress; }
    bool FailureMode() const { return m_failure; }
    bool TimerActive() const { return m_timer.isActive(); }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        // Progress control and percentage share the upper half, the message
        // takes the lower half, with 2 pixels of margin everywhere.
        const QRect client = rect();
        const int l = client.left();
        const int t = client.top();
        const int r = client.left() + client.width();
        const int b = client.top() + client.height();
        const int h = b - t;
        // Worked example for a 300x40 client at 0,0: the split is at 19; progress takes 2..216 by
        // 2..19; status takes 218..298 (80 pixels); message takes 2..298 by 21..38.
        const int upperBottom = t + (h - 2) / 2;
        Place(m_progress, l + 2, t + 2, r - 84, upperBottom);
        Place(m_status, r - 82, t + 2, r - 2, upperBottom);
        Place(m_message, l + 2, t + (h + 2) / 2, r - 2, b - 2);
    }

    void timerEvent(QTimerEvent* e) override
    {
        if (e->timerId() != m_timer.timerId())
        {
            QWidget::timerEvent(e);
            return;
        }
        // An empty m_pending means the last text is already shown, so the timer stops here on the
        // tick after it.
        if (m_pending.empty())
        {
            m_timer.stop();
            return;
        }
        // A connecting text moves on to the next one in the array and stays pending, so the
        // animation repeats until Handle replaces m_pending. From "连接中..." the labels go "连接中",
        // "连接中.", "连接中..", "连接中..." and round again.
        for (size_t i = 0; i < kConnecting.size(); ++i)
        {
            if (m_pending == kConnecting[i])
            {
                m_pending = kConnecting[(i + 1) % kConnecting.size()];
                m_status->setText(ToQString(m_pending));
                return;
            }
        }
        // Any other text is shown once and cleared, so the following tick stops the timer.
        m_status->setText(ToQString(m_pending));
        m_pending.clear();
    }

private:
    static void SetTextColour(QLabel* field, const QColor& colour)
    {
        QPalette palette = field->palette();
        palette.setColor(QPalette::WindowText, colour);
        field->setPalette(palette);
    }

    static void Place(QWidget* child, int left, int top, int right, int bottom)
    {
        // Widths and heights are clamped at 0 so a very small window gives empty controls instead
        // of negative sizes.
        child->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
    }

    void StartTimer()
    {
        // An active timer is left running, so repeated requests do not restart the tick interval.
        if (!m_timer.isActive())
            m_timer.start(GDownloadBar::kTimerMs, this);
    }

public:
    /// Carries out a posted request (window thread).
    void Handle(const TBarMessage& e)
    {
        // Each case sets m_pending and starts the timer instead of writing the status label
        // itself. A later request within one tick therefore replaces the earlier text before it is
        // ever shown.
        switch (e.kind)
        {
        case TBarMessage::TKind::Begin:
            if (!e.text)
                return;
            m_failure = false;
            SetTextColour(m_message, kGrey);
            m_message->setText(ToQString(*e.text));
            // The animation starts at the first entry, so the first tick shows the second entry.
            m_pending = kConnecting[0];
            StartTimer();
            m_progress->setValue(0);
            return;
        case TBarMessage::TKind::Percent:
            if (e.text)
            {
                m_pending = *e.text;
                StartTimer();
            }
            // The text keeps the number as sent, but the control is limited to its range. For
            // example, 150 shows "已完成150%" with the control full.
            m_progress->setValue(std::clamp(e.percent, 0, 100));
            return;
        case TBarMessage::TKind::Failure:
            if (!e.text)
                return;
            // Entering failure colours the message red; only Begin sets it back to grey.
            m_failure = true;
            SetTextColour(m_message, kRed);
            m_pending = kFailedStatus;
            StartTimer();
            m_message->setText(ToQString(*e.text));
            m_progress->setValue(0);
            return;
        }
    }

private:
    QLabel* m_status;
    QLabel* m_message;
    QProgressBar* m_progress;
    QBasicTimer m_timer;
    std::u16string m_pending; ///< next status text; empty when none
    bool m_failure = false;
};

} // namespace

class GDownloadBar::TImpl
{
public:
    /// Set once by Create, before any worker posts to it.
    QPointer<GBarWindow> window;

    void Post(TBarMessage message)
    {
        // The message is moved into the posted function, so its text lives until the window thread
        // runs Handle. The QPointer is passed so a destroyed window can be noticed.
        PostToWindow(window, [message = std::move(message)](GBarWindow& bar) { bar.Handle(message); });
    }
};

GDownloadBar::GDownloadBar() : m_impl(std::make_unique<TImpl>()) {}

GDownloadBar::~GDownloadBar()
{
    // If Qt has already deleted the window with its parent, the QPointer is null and deleting null
    // does nothing.
    delete m_impl->window.data();
}

bool GDownloadBar::Create(QWidget* parent)
{
    // Create succeeds at most once; later calls leave the first window in place.
    if (parent == nullptr || m_impl->window != nullptr)
        return false;
    m_impl->window = new GBarWindow(parent);
    m_impl->window->show();
    return true;
}

QWidget* GDownloadBar::Window() const
{
    return m_impl->window.data();
}

std::u16string GDownloadBar::DownloadingText(const std::u16string& name)
{
    std::u16string shown = name;
    for (char16_t& c : shown)
    {
        if (c == u'。')
            c = u'.';
    }
    // For example, "A。B" becomes "正在下载A.B" followed by the patience note.
    return kDownloadingBefore + shown + kDownloadingAfter;
}

void GDownloadBar::BeginDownload(const std::u16string& name)
{
    m_impl->Post({TBarMessage::TKind::Begin, DownloadingText(name), 0});
}

void GDownloadBar::SetPercent(int percent)
{
    // The percentage is made into text here, on the caller's thread; only the posting reaches the
    // window.
    m_impl->Post({TBarMessage::TKind::Percent, kDoneBefore + ToDecimal(percent) + u"%", percent});
}

void GDownloadBar::ShowFailure(const std::u16string& text)
{
    m_impl->Post({TBarMessage::TKind::Failure, text, 0});
}

std::u16string GDownloadBar::StatusText() const
{
    // Each query returns empty, 0 or false before Create or after the window is gone.
    return m_impl->window ? m_impl->window->Status()->text().toStdU16String() : std::u16string();
}

std::u16string GDownloadBar::MessageText() const
{
    return m_impl->window ? m_impl->window->Message()->text().toStdU16String() : std::u16string();
}

int GDownloadBar::ProgressPosition() const
{
    return m_impl->window ? m_impl->window->Progress()->value() : 0;
}

bool GDownloadBar::InFailureMode() const
{
    return m_impl->window && m_impl->window->FailureMode();
}

bool GDownloadBar::TimerActive() const
{
    return m_impl->window && m_impl->window->TimerActive();
}

} // namespace qm
