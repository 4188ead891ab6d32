/*
 * Builds the program's message boxes with fixed Chinese button labels and plain text, and provides
 * the replay and update questions on top of that. It also runs a box modally to read a yes answer.
 * Boxes are returned unshown, so callers can change them before AnsweredYes or exec shows them.
 */
#include "ui/controls/MessageBoxes.h"

#include "maint/VersionUpdate.h"

#include <QAbstractButton>
#include <QString>

namespace qm
{

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    auto box = std::make_unique<QMessageBox>(icon, caption, text, buttons, owner);
    box->setTextFormat(Qt::PlainText);
    const std::pair<QMessageBox::StandardButton, const char16_t*> labels[] = {
        {QMessageBox::Yes, kYesText},
        {QMessageBox::No, kNoText},
        {QMessageBox::Ok, kOkText},
        {QMessageBox::Cancel, kCancelText},
    };
    for (const auto& [which, label] : labels)
    {
        // button returns null for a standard button that is not in `buttons`, so only the buttons
        // present are relabelled.
        if (QAbstractButton* button = box->button(which))
            button->setText(QString::fromUtf16(label));
    }
    box->setDefaultButton(defaultButton);
    return box;
}

std::unique_ptr<QMessageBox> MakeReplayQuestion(QWidget* owner)
{
    return MakeMessageBox(owner, QMessageBox::Warning, QStringLiteral("操作提示"),
                          QStringLiteral("您是否需要重玩游戏？"), QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::No);
}

std::unique_ptr<QMessageBox> MakeUpdateQuestion(QWidget* owner)
{
    return MakeMessageBox(owner, QMessageBox::NoIcon, QString::fromUtf16(maint::kUpdateCaption),
                          QString::fromUtf16(maint::kUpdateQuestion), QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::Yes);
}

bool AnsweredYes(QMessageBox& box)
{
    box.exec();
    // Any other outcome, including closing the box without the Yes button, gives false.
    return box.clickedButton() != nullptr && box.clickedButton() == box.button(QMessageBox::Yes);
}

void ShowMessage(QWidget* owner, const QString& caption, const QString& text)
{
    // The temporary box is destroyed as soon as exec returns.
    MakeMessageBox(owner, QMessageBox::NoIcon, caption, text, QMessageBox::Ok, QMessageBox::Ok)->exec();
}

} // namespace qm
