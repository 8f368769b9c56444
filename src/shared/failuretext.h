// Failures that the database, its server or the system describe in their own
// words (English, as libpq, SQLite, the SQL translator, libzip and the
// operating system write them) explained to a person in the user's language:
// one sentence per kind of failure. The raw text stays what the error log and
// the problem report keep; the screen shows the sentence.
#pragma once

#include <QtCore/QString>

namespace qel::failure {

enum class Kind {
    None,               // not a failure of a known kind: the text is shown as it is
    HostNotFound,       // the server's name is not known to the network
    ConnectionRefused,  // nothing answers at the server's address and port
    LoginRefused,       // the server refused the user name or password
    TimedOut,           // the server did not answer in time
    SyntaxError,        // the database could not read a command's text
    MissingExtension,   // the server lacks an extension the work needs
    MissingInArchive,   // an archive lacks the file the work needs
    NoSuchFile,         // a file or folder does not exist
    AccessDenied,       // the system refused to read or write a file
    DiskFull,           // no space left to write
};

// The kind of a raw failure text (any of its lines); None when it is of no
// known kind.
Kind classify(const QString& raw);

// The sentence of a kind in the user's language; "" for None.
QString sentence(Kind kind);

// A text for the screen: each line that holds a raw failure of a known kind
// replaced by the sentence of that kind (once per kind), every other line
// kept. A text with no such line comes back unchanged.
QString explained(const QString& text);

}  // namespace qel::failure
