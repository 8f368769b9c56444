// What a cell's Format text asks of an editor, shared by the document header
// and the data grid.
#pragma once

#include <QtCore/QString>

namespace qel::layout {

// A Format in braces ("{##.##}") is an edit mask: shown unformatted, typed through the mask.
bool isMaskFormat(const QString& format);
// The mask between the braces; "" when the Format is no mask.
QString maskOf(const QString& format);
// The line editor's input mask of a Format's edit mask: # digit, 9 optional
// digit, ? letter, A letter or digit, a optional letter or digit, & any
// character, C optional character, > upper case, < lower case, \ the next
// character as it is; every other character stands for itself. "" for no mask.
QString editorInputMask(const QString& format);

}  // namespace qel::layout
