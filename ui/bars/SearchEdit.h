#pragma once

#include "ui/controls/WindowOwner.h"

#include <QFont>
#include <memory>
#include <string>

class QLineEdit;
class QWidget;

class QKeyEvent;

namespace qm
{

class GCommandCallback;

/// The font of the search area: the system's general (icon title) font.
QFont IconTitleFont();

/// Enter in the search area sends the search (command::kSearch with an empty list
/// and 0; the frame reads the keyword and type). True when the key was Enter
/// and is taken.
bool PostSearchOnEnter(QKeyEvent* event, GCommandCallback* callback);

/// The main bar's keyword box: a borderless line edit that sends the search
/// command on Enter and shows a grey cue text while it is empty and
/// unfocused.
class GSearchEdit : public GWindowOwner<QLineEdit>
{
public:
    static constexpr char16_t kCueText[] = u"输入要查找的关键字";

    /// `callback` (not owned) may be null: then Enter sends nothing.
    explicit GSearchEdit(GCommandCallback* callback);
    ~GSearchEdit();

    /// Makes the edit in `parent` (its host). False without a parent or when
    /// already created.
    bool Create(QWidget* parent);

    /// The whole text; empty when the box does not exist.
    std::u16string Text() const;

    /// Whether the cue text is painted now: the box exists, is empty and has
    /// no keyboard focus.
    bool ShowsCueText() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
