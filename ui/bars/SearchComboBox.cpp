/*
 * Wraps a non-editable Qt combo box for choosing the search type. The private list class turns
 * Enter into the shared search command through PostSearchOnEnter, and GSearchComboBox creates it
 * once in a parent and reports the chosen index.
 */
#include "ui/bars/SearchComboBox.h"

#include "ui/CommandCallback.h"
#include "ui/bars/SearchEdit.h"

#include <QComboBox>
#include <QKeyEvent>

namespace qm
{

namespace
{

class GSearchTypeList : public QComboBox
{
public:
    GSearchTypeList(QWidget* parent, GCommandCallback* callback) : QComboBox(parent), m_callback(callback)
    {
        setEditable(false);
        setFont(IconTitleFont());
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter is consumed here, so the combo box never acts on it; every other key keeps the
        // default behaviour.
        if (PostSearchOnEnter(event, m_callback))
            return;
        QComboBox::keyPressEvent(event);
    }

private:
    GCommandCallback* m_callback;
};

} // namespace

struct GSearchComboBox::TImpl
{
    GCommandCallback* callback = nullptr;
};

GSearchComboBox::GSearchComboBox(GCommandCallback* callback) : m_impl(std::make_unique<TImpl>())
{
    m_impl->callback = callback;
}

GSearchComboBox::~GSearchComboBox() = default;

bool GSearchComboBox::Create(QWidget* parent)
{
    QComboBox* list = MakeWindow(parent, [&] { return new GSearchTypeList(parent, m_impl->callback); });
    if (list != nullptr)
        list->show();
    return list != nullptr;
}

int GSearchComboBox::SelectedIndex() const
{
    if (Window() == nullptr)
    {
        return 0;
    }
    const int index = Window()->currentIndex();
    // currentIndex is -1 for an empty list or no selection; callers get 0 instead.
    return index < 0 ? 0 : index;
}

} // namespace qm
