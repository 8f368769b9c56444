// The features page of the form properties dialog: the window's field
// features (a section's visibility; per field its entry mode, memo font or
// input filter) in a tree of sections, each row a list of the values the
// kind allows. The page reads and writes the descriptor's features tree
// (SectionTree) only; translating names, listing a field's saved filters
// and storing or removing defaults are asked of the dialog through signals.
#pragma once

#include "shared/sectiontree.h"

#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <vector>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qel::design {

class FeaturesPage : public QWidget {
    Q_OBJECT
public:
    explicit FeaturesPage(QWidget* parent = nullptr);

    // Captions by key: "btnSetDefault", "btnSetSCDefault", "btnSCRestore", "btnRestore".
    void setLabel(const QString& key, const QString& text);
    // Fills the tree from the features (the sections and entries in use);
    // the section of `cellFeature` is opened and chosen.
    void setItems(const SectionTreePtr& items, const QString& cellFeature = QString());
    SectionTreePtr items() const { return m_items; }
    // Writes the rows' values into the features' own values.
    void apply();
    // The features text of the rows (sections, then "*=" and "key=value" lines).
    QString source() const;
    bool changed() const { return m_changed; }
    bool isDocument() const { return m_isDocument; }
    void setDocument(bool on) { m_isDocument = on; }

    void setSetDefaultEnabled(bool on);
    void setRestoreEnabled(bool on);
    void setForAllVisible(bool on);
    void setButtonsEnabled(bool on);

    // For tests and the look.
    QTreeWidget* tree() const { return m_tree; }
    // The value list of a row by its key ("Head.*", "Head.IDGRCompany.Code").
    QComboBox* valueBox(const QString& key) const;
    QPushButton* setDefaultButton() const { return m_setDefault; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* setForAllButton() const { return m_setForAll; }
    QPushButton* restoreForAllButton() const { return m_restoreForAll; }

Q_SIGNALS:
    void translate2QEL(const QString& source, QString& target);
    void setDefault(const QString& source, bool& cancel);
    void setSCDefault(const QString& source, bool& cancel);
    void restoreDefault();
    void restoreSCDefault();
    // The saved filters of a field path: names and IDs (empty: none).
    void getFilterList(const QString& expr, std::vector<std::pair<QString, int32_t>>& filters);

private:
    struct Choice {
        QString caption;
        QVariant value;
    };
    QString shown(const QString& name);
    QComboBox* addRow(QTreeWidgetItem* section, const QString& key, const QString& caption,
                      const std::vector<Choice>& choices, const QVariant& value);
    void fillFilterLists(QTreeWidgetItem* section);

    QTreeWidget* m_tree;
    QPushButton* m_setForAll;
    QPushButton* m_restoreForAll;
    QPushButton* m_setDefault;
    QPushButton* m_restore;
    SectionTreePtr m_items;
    bool m_changed = false;
    bool m_isDocument = false;
};

}  // namespace qel::design
