/*
 * Provides the search area's shared font and Enter handling, and the keyword box. The keyword box
 * is a frameless line edit that posts the search command on Enter and paints a grey hint over
 * itself while it is empty and unfocused. GSearchEdit creates that edit once and reads the text
 * and the hint state back from the window it made.
 */
#include "ui/bars/SearchEdit.h"

#include "ui/CommandCallback.h"
#include "ui/controls/DrawContext.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

namespace qm
{

QFont IconTitleFont()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

bool PostSearchOnEnter(QKeyEvent* event, GCommandCallback* callback)
{
    // Both the main Return key and the keypad Enter count. Any other key returns false, so the
    // caller's default handling runs.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (callback != nullptr)
        callback->PostCommand(command::kSearch, {}, 0);
    // The key is accepted even without a callback, so it stops here and does not reach the parent.
    event->accept();
    return true;
}

namespace
{

class GSearchLineEdit : public QLineEdit
{
public:
    GSearchLineEdit(QWidget* parent, GCommandCallback* callback) : QLineEdit(parent), m_callback(callback)
    {
        setFrame(false);
        setFont(IconTitleFont());
    }

    bool ShowsCue() const { return text().isEmpty() && !hasFocus(); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (PostSearchOnEnter(event, m_callback))
            return;
        QLineEdit::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        QLineEdit::paintEvent(event);
        // The cue is painted after the base class, so it lies over the empty box; with text or
        // focus nothing extra is drawn.
        if (!ShowsCue())
        {
            return;
        }
        QPainter painter(this);
        painter.setClipRect(rect());
        painter.setFont(IconTitleFont());
        painter.setPen(QColor::fromRgb(colour::kKeyGrey));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop,
                         QString::fromStdU16String(GSearchEdit::kCueText));
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        update(); // the cue text comes back when the box is empty
    }

private:
    GCommandCallback* m_callback;
};

} // namespace

struct GSearchEdit::TImpl
{
    GCommandCallback* callback = nullptr;
};

GSearchEdit::GSearchEdit(GCommandCallback* callback) : m_impl(std::make_unique<TImpl>())
{
    m_impl->callback = callback;
}

GSearchEdit::~GSearchEdit() = default;

bool GSearchEdit::Create(QWidget* parent)
{
    QLineEdit* edit = MakeWindow(parent, [&] { return new GSearchLineEdit(parent, m_impl->callback); });
    if (edit != nullptr)
        edit->show();
    return edit != nullptr;
}

std::u16string GSearchEdit::Text() const
{
    return Window() != nullptr ? Window()->text().toStdU16String() : std::u16string();
}

bool GSearchEdit::ShowsCueText() const
{
    // The cast relies on the window made by Create being a GSearchLineEdit.
    return Window() != nullptr && static_cast<const GSearchLineEdit*>(Window())->ShowsCue();
}

} // namespace qm
