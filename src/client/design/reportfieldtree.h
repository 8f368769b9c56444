// The designer's field tree: the report type's fields with its links opened
// level by level (what a level offers is the field-path picker's rule,
// header::pathLevel), the report's parameters and the special fields (page
// numbers, print date, user). Entries are dragged onto the canvas; what a drag carries is a
// FieldDrop.
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "components/report/definition.h"

#include <QtWidgets/QTreeWidget>

#include <functional>
#include <optional>
#include <vector>

class QMimeData;

namespace qel::design {

namespace rep = qel::report;

// What an entry of the tree makes on the canvas.
struct FieldDrop {
    enum class Kind { Field, Parameter, PageNofM, PageNumber, PrintDate, UserName } kind = Kind::Field;
    QString path;      // Field: the report path ("Partner.Name"); Parameter: its name
    QString caption;   // in the user's language; a linked field's with its links' ("Customer Name")
    friend bool operator==(const FieldDrop&, const FieldDrop&) = default;
};

// The mime type of a drag from the tree.
QString fieldDropMimeType();
// The formula a special field other than page n of m becomes ("PageNumber",
// "PrintDate", "UserName"); empty for the other kinds.
QString specialFormula(FieldDrop::Kind kind);
// What a drag's data carries; none when it is not the tree's.
std::optional<FieldDrop> fieldDropOf(const QMimeData* data);

class ReportFieldTree : public QTreeWidget {
    Q_OBJECT
public:
    // The fields of an object type (its record cache's field descriptions).
    using LevelSource = std::function<std::vector<ds::FieldDef>(const QString& type)>;

    explicit ReportFieldTree(QWidget* parent = nullptr);

    void setLevelSource(LevelSource source) { m_levelSource = std::move(source); }
    void setTranslate(std::function<QString(const QString&)> translate) { m_translate = std::move(translate); }

    // The tree of the definition's type and parameters.
    void build(const rep::ReportDefinition& definition);

    // The entry's drop; none for folders and the top nodes.
    static std::optional<FieldDrop> dropOf(const QTreeWidgetItem* item);
    // The entry of a report path under "Fields" (folders opened on the way).
    QTreeWidgetItem* findPath(const QString& path);

protected:
    // A double click opens or closes a link folder not yet read too.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;

private:
    void fillLevel(QTreeWidgetItem* parent, const QString& type, const QString& prefix);
    void openFolder(QTreeWidgetItem* item);

    LevelSource m_levelSource;
    std::function<QString(const QString&)> m_translate;
};

}  // namespace qel::design
