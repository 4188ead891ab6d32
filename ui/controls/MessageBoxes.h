#pragma once

#include <QMessageBox>
#include <memory>

class QString;
class QWidget;

namespace qm
{

/// The standard buttons as this program labels them: Chinese, whatever the
/// language of the system.
inline constexpr char16_t kYesText[] = u"是";
inline constexpr char16_t kNoText[] = u"否";
inline constexpr char16_t kOkText[] = u"确定";
inline constexpr char16_t kCancelText[] = u"取消";

/// A message box owned by `owner` (may be null), not shown yet: the text as
/// plain text, the standard buttons labelled 是, 否, 确定 and 取消, and
/// `defaultButton` answering Enter. Escape and the close box answer 否 (or
/// the only button).
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton);

/// The play bar's question before a replay ("您是否需要重玩游戏？"): Enter
/// answers 否, so a stray key never restarts the game.
std::unique_ptr<QMessageBox> MakeReplayQuestion(QWidget* owner);

/// The version check's question before installing a downloaded package.
std::unique_ptr<QMessageBox> MakeUpdateQuestion(QWidget* owner);

/// Shows the box modally until it is answered; true for 是.
bool AnsweredYes(QMessageBox& box);

/// Shows a message with one 确定 button modally until it is closed.
void ShowMessage(QWidget* owner, const QString& caption, const QString& text);

} // namespace qm
