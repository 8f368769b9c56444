// The aggregate-records dialog of the list window's "cmdDataAggregate": the
// upper list shows the records chosen for merging (each one's own value of
// the field, read by its ID), the lower part searches the record they are
// merged into among the rows of a record cache. The dialog only collects the
// choice: Aggregate asks "Are you sure you want to aggregate the selected records?" and
// closes with Canceled False; Cancel, Ctrl+F4 and the close box close with
// Canceled True. The caller reads ID (the target) afterwards. The window's
// place is kept in the user's settings ("RAGLeft", "RAGTop", in twips).
#pragma once

#include "client/search/hitsview.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/qelbug.h"

#include <QtWidgets/QDialog>

#include <cstdint>
#include <vector>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpacerItem;
class QTableWidget;

namespace qel::search {

// The condition of a search text over the field: a text with the wildcard
// "*" as typed (fieldName LIKE 'ab*'); any other the words anywhere in that
// order (two blanks count as one, each blank left is a wildcard; the words'
// own characters are literal), "" for an empty text. Apostrophes are
// doubled: the text stays a literal. Within a base filter: "(filter) AND
// (condition)", or the filter alone.
QString aggregateSearchCondition(const QString& field, const QString& typed, const QString& baseFilter);

class AggregateDialog : public QDialog {
    Q_OBJECT
public:
    explicit AggregateDialog(QWidget* parent = nullptr);
    ~AggregateDialog() override;

    // True after loading, Cancel, Ctrl+F4 and the close box; False after a
    // confirmed Aggregate.
    bool Canceled() const { return m_canceled; }
    // The ID of the record at the hits' current row; 0 without one or on
    // any failure.
    int32_t ID();
    // The base filter of the target search (set before DataOB).
    void setFilter(const QString& filter) { m_filter = filter; }
    QString Filter() const { return m_filter; }
    // The field searched and shown in both lists.
    void setFieldName(const QString& field);
    QString fieldName() const { return m_field; }
    // The record cache searched for the target: its filter becomes the base
    // filter and its rows are listed. Nothing empties the list.
    void setDataOB(const ds::CachePtr& rows);
    // The records to merge: the upper list shows each one's value.
    void setSelIDs(const std::vector<int32_t>& ids);

    // The parts a user works with (tests drive them).
    QLineEdit* searchBox() const { return m_search; }
    QPushButton* searchButton() const { return m_searchButton; }
    QPushButton* aggregateButton() const { return m_aggregate; }
    QPushButton* cancelButton() const { return m_cancel; }
    HitsView* hits() const { return m_hits; }
    QTableWidget* selectedList() const { return m_selected; }

    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void setTexts();
    void fitTitle();
    void search();
    void searchEdited();
    void aggregate();
    // Lists the cache's rows again; the first is current when there is one.
    void showHits();
    void savePlace();

    QELBug m_bug;
    bool m_canceled = true;
    QString m_filter;
    QString m_field;
    ds::CachePtr m_rows;
    std::vector<int32_t> m_ids;

    QGroupBox* m_selectedFrame = nullptr;
    QTableWidget* m_selected = nullptr;
    QGroupBox* m_targetFrame = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_searchButton = nullptr;
    HitsView* m_hits = nullptr;
    QPushButton* m_aggregate = nullptr;
    QPushButton* m_cancel = nullptr;
    QSpacerItem* m_titleRoom = nullptr;
};

}  // namespace qel::search
