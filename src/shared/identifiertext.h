// The names of the database's tables and fields in a language, as the
// server's dictionary gives them.
#pragma once

#include <QtCore/QString>

namespace qel::ds {
class QELServ;
}

namespace qel {

// Translates an identifier or an expression of identifiers between languages
// (2 the database's own names, 3 English, 4 Estonian, ... 8 Finnish) through
// the server: split at the first separator of ". * + / ( )" (in that order),
// each side translated on its own; a leading "@" kept; through English when
// the target or source language has no translation; an unknown word (empty,
// Null or "?" answer) stays as it is.
QString translateIdentifier(ds::QELServ& server, const QString& text, int fromLanguage, int toLanguage);

}  // namespace qel
