// Cell buttons: what the button of a date, memo, file, folder or address
// cell does, the dialogs it opens (behind an interface, so that a host or a
// test can give its own) and the one safe way an address or file leaves the
// program: only http, https and mailto addresses and existing documents
// that are no programs, files only after the user agreed, always through
// the desktop's opener, never run.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

class QWidget;

namespace qel::grid {

// The dialogs of the cell buttons; nullopt: cancelled.
class CellDialogs {
public:
    virtual ~CellDialogs() = default;
    virtual std::optional<Variant> pickDate(QWidget* over, const Variant& current) = 0;
    virtual std::optional<QString> editText(QWidget* over, const QString& caption, const QString& text,
                                            bool readOnly, bool fixedPitch) = 0;
    virtual std::optional<QString> pickFile(QWidget* over, const QString& startFolder, const QString& fileName) = 0;
    virtual std::optional<QString> pickFolder(QWidget* over, const QString& startFolder) = 0;
    // Asks before a document is opened.
    virtual bool confirmOpen(QWidget* over, const QString& path) = 0;
    // Hands an address or a document to the desktop's opener.
    virtual bool openWithDesktop(const QUrl& url) = 0;
    // Tells the user why something was not opened.
    virtual void refuse(QWidget* over, const QString& reason) = 0;
};

// The dialogs of the program (Qt's calendar, text editor, file dialogs, the desktop opener).
CellDialogs& standardCellDialogs();

// What a cell's address text opens.
struct OpenTarget {
    enum Kind { None, Address, Document };
    Kind kind = None;
    QUrl url;
    QString path;     // a document's full path
    QString refusal;  // why the text is not opened
    bool refused = false;
};

// The target of an address or file text: "name@host.tld" becomes a mailto
// address, "host.tld/..." an http address; a scheme other than http, https
// and mailto is refused; any other text is a document path (relative to the
// documents folder) that must exist and must not be a program.
OpenTarget openTargetOf(const QString& text, const QString& documentsFolder);

// A chosen file as the cell stores it: relative to the documents folder when
// it lies inside it, else the full name.
QString storedFileName(const QString& chosen, const QString& documentsFolder);
// The full name of a stored file name (relative names lie in the documents folder).
QString fullFileName(const QString& stored, const QString& documentsFolder);

}  // namespace qel::grid
