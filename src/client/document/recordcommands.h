// The record commands of a document object: new record, save, cancel,
// delete and group delete, with the questions to the user and the audit
// log around the work of the document's main data control (MainOB). The
// document object answers its commands through it.
#pragma once

#include "platform/variant.h"
#include "shared/qelbug.h"

#include <QtCore/QString>

#include <utility>

namespace qel {

class QELDocObject;

class RecordCommands {
public:
    explicit RecordCommands(QELDocObject& doc);

    bool addNew();
    bool update(bool ask, bool fromList, bool fastSave);
    bool cancelUpdate(bool ask, bool fromList);
    bool deleteRecord(bool ask);
    // Deletes the records of the document's prnSelBookmarks.
    bool deleteGroup();
    // The current record's QELINDEX begins with "QEL" (or cannot be read);
    // with ask the refusal text is shown.
    bool isSystemRecord(bool ask);
    // The IDs of every record of the data object joined by ","; Empty for none.
    Variant createIdArray();
    // The user's delete right on the type, as the data server grants it
    // (true for a type not under rights control).
    bool deleteRightFor(const QString& objectType);

private:
    struct GroupDeletion;

    std::pair<QString, bool> deletionType(GroupDeletion& g);
    bool deleteSelected(GroupDeletion& g, const Variant& bookmark);
    void clearNoAutoEditOnAddNew();
    void markNoAutoEdit(bool fromList);
    void showNoDeleteRight(const QString& objectType);
    bool systemRecordRefused(const QString& objectType, bool ask);
    bool deleteQuestions(const QString& objectType);
    void setWindowCacheClearing(bool on);
    bool isAdministrator();

    QELDocObject& m_doc;
    QELBug m_bug;
};

}  // namespace qel
