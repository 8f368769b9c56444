// The captions of the form properties pages, set by key as the dialog names
// them ("Active", "btnSetDefault", ...): each page lists its keys with the
// control each one names.
#pragma once

#include <QtCore/QString>

#include <initializer_list>

class QWidget;

namespace qel::design {

struct PageCaption {
    const char* key;
    QWidget* control;  // a group box (its title), a label or a button (its text)
};

// Sets the text of the control listed under the key (without regard to case);
// an unknown key changes nothing.
void setPageCaption(std::initializer_list<PageCaption> captions, const QString& key, const QString& text);

}  // namespace qel::design
