// The program's message boxes: Chinese standard buttons, the default answer
// that Enter gives, and Escape answering no.

#include "ui/controls/MessageBoxes.h"

#include "tests/support/WidgetTestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWindow>
#include <functional>

namespace
{

using namespace qm;

// Boxes are made with m_owner as their parent; Answer drives one box by a key press.
class MessageBoxesTest : public qm::test::GWidgetTest
{
protected:
    /// Shows the box, presses the key in its window as the system would
    /// deliver it, and returns the text of the button that answered (empty
    /// when none did).
    static QString Answer(QMessageBox& box, int key)
    {
        // open() shows the box without blocking, unlike exec(), so the test can go on to send
        // keys; processEvents lets the window handle appear.
        box.open();
        QCoreApplication::processEvents();
        QWindow* window = box.windowHandle();
        EXPECT_NE(window, nullptr);
        // Returning an empty text lets the test fail through the EXPECT above instead of
        // dereferencing null.
        if (window == nullptr)
            return {};
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
        // The click that the key triggers is processed here, before clickedButton() is read.
        QCoreApplication::processEvents();
        QAbstractButton* clicked = box.clickedButton();
        return clicked != nullptr ? clicked->text() : QString();
    }

    QWidget m_owner;
};

TEST_F(MessageBoxesTest, QuestionsAskInChineseAndEnterGivesTheirDefault)
{
    const struct
    {
        const char* label;
        std::function<std::unique_ptr<QMessageBox>(QWidget*)> make;
        QString caption;
        QString text;
        // The button text that Enter should pick: No for the replay question and Yes for the
        // update question.
        QString enterAnswers;
    } kCases[] = {
        {"replay", MakeReplayQuestion, QStringLiteral("操作提示"), QStringLiteral("您是否需要重玩游戏？"),
         QStringLiteral("否")},
        {"update", MakeUpdateQuestion, QStringLiteral("升级提示"),
         QStringLiteral("新版本已经下载完毕，是否更新?"), QStringLiteral("是")},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.label);
        {
            // A box answered once is closed, so each key press gets a freshly made box.
            std::unique_ptr<QMessageBox> box = c.make(&m_owner);
            EXPECT_EQ(box->windowTitle(), c.caption);
            EXPECT_EQ(box->text(), c.text);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            ASSERT_EQ(box->buttons().size(), 2);
            EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("是"));
            EXPECT_EQ(box->button(QMessageBox::No)->text(), QStringLiteral("否"));
            EXPECT_EQ(box->parentWidget(), &m_owner);
            EXPECT_EQ(Answer(*box, Qt::Key_Return), c.enterAnswers);
        }
        // Key_Enter is the keypad key, which must act like Return; Escape must answer No for both
        // questions.
        for (int key : {Qt::Key_Enter, Qt::Key_Escape})
        {
            std::unique_ptr<QMessageBox> box = c.make(&m_owner);
            EXPECT_EQ(Answer(*box, key), key == Qt::Key_Escape ? QStringLiteral("否") : c.enterAnswers)
                << key;
        }
    }
    // The factory also accepts a null parent.
    EXPECT_EQ(MakeReplayQuestion(nullptr)->icon(), QMessageBox::Warning);
}

TEST_F(MessageBoxesTest, StandardButtonsAreLabelledInChinese)
{
    const struct
    {
        QMessageBox::StandardButton button;
        const char16_t* text;
    } kLabels[] = {
        {QMessageBox::Yes, u"是"},
        {QMessageBox::No, u"否"},
        {QMessageBox::Ok, u"确定"},
        {QMessageBox::Cancel, u"取消"},
    };
    // The text contains markup, but the format checked below is plain text, so the tags would be
    // shown literally.
    std::unique_ptr<QMessageBox> box = MakeMessageBox(
        &m_owner, QMessageBox::NoIcon, QStringLiteral("c"), QStringLiteral("<b>t</b>"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    for (const auto& label : kLabels)
        EXPECT_EQ(box->button(label.button)->text(), QString::fromUtf16(label.text));
    // defaultButton() returns a QPushButton pointer, so it is cast to compare with button(), which
    // returns a QAbstractButton pointer.
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Cancel));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);

    // A message with one button: Enter and Escape both close it with 确定.
    for (int key : {Qt::Key_Return, Qt::Key_Escape})
    {
        std::unique_ptr<QMessageBox> message =
            MakeMessageBox(&m_owner, QMessageBox::NoIcon, QStringLiteral("c"), QStringLiteral("t"),
                           QMessageBox::Ok, QMessageBox::Ok);
        EXPECT_EQ(Answer(*message, key), QStringLiteral("确定")) << key;
    }
}

} // namespace
