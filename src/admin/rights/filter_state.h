// What the row-filter controls of the object-rights page show while the
// administrator edits the text: the button ("Check" for a new text, "Save"
// for an emptied one, disabled while the text is the stored one) and the
// active box (enabled only beside the stored text). Texts are compared
// without leading and trailing blanks and without regard to case.
#pragma once

#include <QtCore/QString>

namespace qel::admin {

struct FilterControls {
    int buttonText = 0;   // admintext id: 364 "Check" or 363 "Save"
    bool buttonEnabled = false;
    bool activeChecked = false;
    bool activeEnabled = false;
};

namespace filtertext {
constexpr int Save = 363;
constexpr int Check = 364;
}  // namespace filtertext

inline bool sameFilter(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The controls for the text being edited beside the stored filter.
inline FilterControls filterControls(const QString& text, const QString& savedText, bool savedActive)
{
    if (sameFilter(text, savedText))
        return {filtertext::Check, false, savedActive, !savedText.trimmed().isEmpty()};
    if (text.trimmed().isEmpty())
        return {filtertext::Save, true, false, false};
    return {filtertext::Check, true, savedActive, false};
}

}  // namespace qel::admin
