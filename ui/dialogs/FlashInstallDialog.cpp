/*
 * Builds the modal dialog that offers the player download and then drives it. The Ok button starts
 * the download through TImpl; a timer then polls the install object for its percent and its end.
 * Finish stops the timer, stores the outcome and closes the dialog with that outcome as its exit
 * code. Cancel, Esc and the close box all go through reject, which during a download only asks the
 * install to cancel and leaves the closing to the next tick. RunFlashInstall runs the dialog,
 * destroys it, and only then shows the message for its result, either through a seam or a message
 * box.
 */
#include "ui/dialogs/FlashInstallDialog.h"

#include "ui/controls/MessageBoxes.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace qm
{
namespace
{

using maint::EFlashInstallResult;

constexpr char16_t kQuestion[] = u"您的电脑未安装Flash播放器，是否下载安装?";
constexpr char16_t kCancelDownloadText[] = u"取消下载";
constexpr char16_t kCaption[] = u"Quillmoor";

/// The dialog's font: SimSun (宋体) where it is installed, else
/// a Chinese font this system has.
QFont DialogFont()
{
    QFont font;
    // Qt tries the families in this order and uses the first one installed, so the later names
    // only matter where SimSun is missing.
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Zen Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC")});
    font.setPointSize(9);
    return font;
}

/// Dialog units of the dialog's font: a quarter of the average character
/// width across, an eighth of the character height down.
class GDialogUnits
{
public:
    explicit GDialogUnits(const QFont& font)
    {
        const QFontMetrics metrics(font);
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // The average advance of the 52 letters, divided by 4. With an 8-pixel average (416 pixels
        // for all 52), m_x is 2.
        m_x = metrics.horizontalAdvance(letters) / 52.0 / 4.0;
        // The font's em height: substitute fonts with tall line spacing
        // would otherwise stretch the dialog.
        m_y = QFontInfo(font).pixelSize() / 8.0;
        // Kept so the text label can be made at least one full line tall.
        m_lineHeight = metrics.height();
    }
    // Rounds to the nearest pixel: with m_x at 1.75, X(5) is lround(8.75) = 9.
    int X(int units) const { return static_cast<int>(std::lround(units * m_x)); }
    int Y(int units) const { return static_cast<int>(std::lround(units * m_y)); }
    QRect Rect(int x, int y, int width, int height) const { return {X(x), Y(y), X(width), Y(height)}; }
    /// One line of text at least, so no glyph is clipped.
    int LineHeight() const { return m_lineHeight; }

private:
    // The constructor overwrites all three defaults.
    double m_x = 1.5;
    double m_y = 1.5;
    int m_lineHeight = 12;
};

QString ToQ(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

} // namespace

// Holds the install object, the outcome and raw pointers to the widgets. The widgets are children
// of the dialog, so Qt deletes them with it.
class GFlashInstallDialog::TImpl
{
public:
    // Every widget is created with the dialog as its parent. The dialog constructor then places
    // and configures them.
    TImpl(GFlashInstallDialog& dialog, maint::TMaintenanceSource seams)
        : self(dialog), install(std::move(seams)), text(new QLabel(ToQ(kQuestion), &dialog)),
          progress(new QProgressBar(&dialog)), ok(new QPushButton(ToQ(kOkText), &dialog)),
          cancel(new QPushButton(ToQ(kCancelText), &dialog)), timer(new QTimer(&dialog))
    {
    }

    GFlashInstallDialog& self;
    maint::GFlashInstall install;
    QLabel* text;
    QProgressBar* progress;
    QPushButton* ok;
    QPushButton* cancel;
    QTimer* timer;
    // Stays kCancelled unless Finish sets another value, so a dialog closed by a plain done() or
    // exec() ending reports cancelled.
    EFlashInstallResult outcome = EFlashInstallResult::kCancelled;

    // The timer is stopped first so that no later Tick reaches Finish again. done() ends exec()
    // with the result cast to int.
    void Finish(EFlashInstallResult result)
    {
        timer->stop();
        outcome = result;
        self.done(static_cast<int>(result));
    }

    void StartDownload()
    {
        // A repeated start while downloading is ignored.
        if (install.IsDownloading())
            return;
        if (!install.StartDownload())
        {
            // If the download cannot start, the dialog closes at once with kDownloadFailed.
            Finish(EFlashInstallResult::kDownloadFailed);
            return;
        }
        timer->start(kTimerPeriodMs);
        ok->setEnabled(false);
        cancel->setText(ToQ(kCancelDownloadText));
        progress->setRange(0, 100);
        progress->show();
        // The first percent is drawn now instead of after the first timer period.
        ShowProgress(install.Percent());
    }

    void ShowProgress(double percent)
    {
        // More bytes than announced show above 100 in the text; the bar
        // stays at its end.
        progress->setValue(std::clamp(static_cast<int>(percent), 0, 100));
        text->setText(ToQ(maint::ProgressText(percent)));
    }

    void Tick()
    {
        // Progress is drawn before install.Tick, so the final percent is shown before a finished
        // result closes the dialog. install.Tick gives an empty optional while the download is
        // still running.
        ShowProgress(install.Percent());
        if (const auto result = install.Tick())
            Finish(*result);
    }
};

GFlashInstallDialog::GFlashInstallDialog(QWidget* parent, maint::TMaintenanceSource seams)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_impl(std::make_unique<TImpl>(*this, std::move(seams)))
{
    setWindowTitle(ToQ(kCaption));
    setModal(true);
    const QFont font = DialogFont();
    setFont(font);
    const GDialogUnits units(font);
    // With an X unit of 2 and a Y unit of 1.5, the dialog is 372 x 80 pixels, because lround(79.5)
    // is 80.
    setFixedSize(units.X(186), units.Y(53));

    m_impl->text->setObjectName(QStringLiteral("2037"));
    // Plain text, so the progress text is never read as markup.
    m_impl->text->setTextFormat(Qt::PlainText);
    m_impl->text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QRect textRect = units.Rect(5, 5, 176, 8);
    // The 8-unit row can be shorter than one line of the font, so its height is raised to
    // LineHeight.
    textRect.setHeight(std::max(textRect.height(), units.LineHeight()));
    m_impl->text->setGeometry(textRect);
    m_impl->progress->setObjectName(QStringLiteral("2036"));
    m_impl->progress->setGeometry(units.Rect(5, 16, 176, 14));
    m_impl->progress->setTextVisible(false);
    m_impl->progress->setRange(0, 100);
    m_impl->progress->setValue(0);
    // Hidden until StartDownload shows it.
    m_impl->progress->hide();
    m_impl->ok->setObjectName(QStringLiteral("1"));
    m_impl->ok->setGeometry(units.Rect(32, 34, 50, 14));
    // Makes Enter press Ok.
    m_impl->ok->setDefault(true);
    m_impl->cancel->setObjectName(QStringLiteral("2"));
    m_impl->cancel->setGeometry(units.Rect(105, 34, 50, 14));

    connect(m_impl->ok, &QPushButton::clicked, this, [this] { m_impl->StartDownload(); });
    // Goes through reject, so Cancel is handled the same way as Esc and the close box during a
    // download.
    connect(m_impl->cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_impl->timer, &QTimer::timeout, this, [this] { m_impl->Tick(); });
}

GFlashInstallDialog::~GFlashInstallDialog() = default;

QLabel& GFlashInstallDialog::Text() const
{
    return *m_impl->text;
}

QProgressBar& GFlashInstallDialog::Progress() const
{
    return *m_impl->progress;
}

QPushButton& GFlashInstallDialog::OkButton() const
{
    return *m_impl->ok;
}

QPushButton& GFlashInstallDialog::CancelButton() const
{
    return *m_impl->cancel;
}

bool GFlashInstallDialog::IsTicking() const
{
    return m_impl->timer->isActive();
}

maint::EFlashInstallResult GFlashInstallDialog::Outcome() const
{
    return m_impl->outcome;
}

void GFlashInstallDialog::reject()
{
    if (m_impl->install.IsDownloading() && m_impl->timer->isActive())
    {
        // The download ends through the tick, which then closes the dialog.
        m_impl->install.Cancel();
        return;
    }
    // Finish calls done() directly rather than QDialog::reject, and it also stops a timer that may
    // still be active.
    m_impl->Finish(EFlashInstallResult::kCancelled);
}

maint::EFlashInstallResult RunFlashInstall(QWidget* parent, TFlashInstallSeams seams)
{
    EFlashInstallResult result = EFlashInstallResult::kCancelled;
    {
        // The dialog lives only in this block, so its destructor runs before any message is shown.
        GFlashInstallDialog dialog(parent, std::move(seams.install));
        if (seams.runDialog)
            seams.runDialog(dialog);
        else
            dialog.exec();
        result = dialog.Outcome();
    } // a download still running is stopped here, before the message
    const std::u16string message = maint::ResultMessage(result);
    // An empty message means the result is returned with no message at all.
    if (message.empty())
        return result;
    if (seams.showMessage)
    {
        seams.showMessage(parent, maint::kFlashInstallCaption, message);
    }
    else
    {
        QString shown = ToQ(message);
        // The seam receives the exact text with CR LF; the message box receives LF-only line
        // breaks.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        ShowMessage(parent, ToQ(maint::kFlashInstallCaption), shown);
    }
    return result;
}

} // namespace qm
