#include "ui/bars/SearchComboBox.h"

#include "ui/CommandCallback.h"
#include "ui/bars/SearchEdit.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>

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
    QPointer<GSearchTypeList> list;
};

GSearchComboBox::GSearchComboBox(GCommandCallback* callback) : m_impl(std::make_unique<TImpl>())
{
    m_impl->callback = callback;
}

GSearchComboBox::~GSearchComboBox()
{
    delete m_impl->list.data();
}

bool GSearchComboBox::Create(QWidget* parent)
{
    if (parent == nullptr || m_impl->list)
    {
        return false;
    }
    m_impl->list = new GSearchTypeList(parent, m_impl->callback);
    m_impl->list->show();
    return true;
}

QComboBox* GSearchComboBox::Window() const
{
    return m_impl->list.data();
}

int GSearchComboBox::SelectedIndex() const
{
    if (!m_impl->list)
    {
        return 0;
    }
    const int index = m_impl->list->currentIndex();
    return index < 0 ? 0 : index;
}

} // namespace qm
