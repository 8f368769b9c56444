/*
 * Lets the user edit a copy of a report definition on four pages. The constructor builds the pages
 * and fills their widgets from m_definition, which then stays as it was; what the user types lives
 * in the widgets alone. Three checks read the widgets, show a fault in the label of their page and
 * return it, an empty string meaning none. They run as cells and text change, and accept() runs
 * them again before it lets the dialog close. edited() lays the widgets' values over a fresh copy
 * of m_definition, so whatever has no widget comes through unchanged.
 */
#include "client/design/reportsettingsdialog.h"

#include "client/design/designtexts.h"
#include "shared/uistrings.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace qel::design {

namespace {

QString t(int id)
{
    return UIStrings::GetUIString(id);
}

const QStringList& paperNames()
{
    static const QStringList names{QStringLiteral("A3"), QStringLiteral("A4"), QStringLiteral("A5"),
                                   QStringLiteral("B5"), QStringLiteral("Letter"), QStringLiteral("Legal")};
    return names;
}

// The type box's index is an index into this array, both when a row is filled and when it is read
// back. The order must therefore match the captions in text::ParameterTypes.
constexpr rep::ParameterType kTypes[] = {rep::ParameterType::Text, rep::ParameterType::Number,
                                         rep::ParameterType::Currency, rep::ParameterType::Date,
                                         rep::ParameterType::Boolean};

QLabel* errorLabel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #b00000"));
    l->hide();
    return l;
}

void showFault(QLabel* label, const QString& fault)
{
    label->setText(fault);
    label->setVisible(!fault.isEmpty());
}

QString faultText(const FormulaCheck& c)
{
    return c.ok ? QString() : t(text::FormulaError).arg(c.position).arg(c.message);
}

// The flags leave out Qt::ItemIsEditable, so the cell can be ticked but no text editor opens on
// it.
QTableWidgetItem* checkItem(bool on)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Answers an empty string for a cell that has no item, as in the Type column, which holds a combo
// box instead.
QString cell(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// Buttons that add a row to the table and remove its current one.
QWidget* rowButtons(QWidget* parent, const std::function<void()>& add, QTableWidget* table,
                    const std::function<void()>& changed)
{
    auto* box = new QDialogButtonBox(Qt::Horizontal, parent);
    QPushButton* plus = box->addButton(t(text::AddRow), QDialogButtonBox::ActionRole);
    QPushButton* minus = box->addButton(t(text::RemoveRow), QDialogButtonBox::ActionRole);
    QObject::connect(plus, &QPushButton::clicked, parent, add);
    // Both callbacks are copied into their connections, since the caller passes temporaries that
    // end with this call. The page is the context object, so the connections end with it.
    QObject::connect(minus, &QPushButton::clicked, parent, [table, changed] {
        if (table->currentRow() >= 0) {
            table->removeRow(table->currentRow());
            // Removing a row does not emit itemChanged, so the caller has to be told here.
            changed();
        }
    });
    return box;
}

}  // namespace

ReportSettingsDialog::ReportSettingsDialog(const rep::ReportDefinition& definition, SelectionCheck check,
                                           const QString& reportName, QWidget* parent)
    : QDialog(parent), m_definition(definition), m_check(std::move(check))
{
    setWindowTitle(t(text::SettingsTitle).arg(reportName));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    // accept() picks pages by index (groups 1, parameters 2, selection 3), so a change of order
    // here must be made there too.
    m_tabs->addTab(pageTab(), t(text::PageTab));
    m_tabs->addTab(groupsTab(), t(text::GroupsTab));
    m_tabs->addTab(parametersTab(), t(text::Parameters));
    m_tabs->addTab(selectionTab(), t(text::SelectionTab));
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so this still reaches the override below with its checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Runs only once all pages exist, because the selection's check reads the parameters' table as
    // well as its own text box.
    checkGroups();
    checkSelectionText();
    resize(760, 440);
}

QWidget* ReportSettingsDialog::pageTab()
{
    auto* w = new QWidget;
    auto* form = new QFormLayout(w);
    m_paper = new QComboBox(w);
    m_paper->addItems(paperNames());
    // indexOf answers -1 for a paper that is not in the list; max makes this 0, so the box then
    // shows the first entry, A3.
    m_paper->setCurrentIndex(std::max(0, int(paperNames().indexOf(m_definition.page.paper))));
    form->addRow(t(text::Paper), m_paper);
    m_orientation = new QComboBox(w);
    m_orientation->addItems({t(text::Portrait), t(text::Landscape)});
    m_orientation->setCurrentIndex(m_definition.page.landscape ? 1 : 0);
    form->addRow(t(text::Orientation), m_orientation);
    const rep::ReportPage& p = m_definition.page;
    // The order left, top, right, bottom is shared with the captions, which count up from
    // text::MarginLeft, and with edited(), which reads the boxes by index.
    const double values[4] = {p.marginLeft, p.marginTop, p.marginRight, p.marginBottom};
    for (int side = 0; side < 4; ++side) {
        m_margins[side] = new QDoubleSpinBox(w);
        m_margins[side]->setRange(0, 100);
        // One decimal is also what comes back: a margin of 12.34 is held as 12.3, and the range
        // cuts one above 100 to 100.
        m_margins[side]->setDecimals(1);
        m_margins[side]->setValue(values[side]);
        form->addRow(t(text::MarginLeft + side), m_margins[side]);
    }
    return w;
}

QWidget* ReportSettingsDialog::groupsTab()
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    // One row for each group, and no buttons to add or remove any: row g stands for group g
    // throughout, which edited() relies on.
    m_groups = new QTableWidget(int(m_definition.groups.size()), 4, w);
    m_groups->setHorizontalHeaderLabels({t(text::KeyFormula), t(text::NewPage), t(text::KeepTogether), t(text::TopN)});
    m_groups->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_groups->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_groups->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_groups->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    for (int g = 0; g < int(m_definition.groups.size()); ++g) {
        const rep::ReportGroup& group = m_definition.groups[size_t(g)];
        m_groups->setItem(g, 0, new QTableWidgetItem(group.key));
        m_groups->setItem(g, 1, checkItem(group.newPage));
        m_groups->setItem(g, 2, checkItem(group.keepTogether));
        m_groups->setItem(g, 3, new QTableWidgetItem(QString::number(group.topN)));
    }
    layout->addWidget(m_groups);
    m_groupError = errorLabel(w);
    layout->addWidget(m_groupError);
    // Connected after the table is filled and the label made; otherwise each setItem would start a
    // check while m_groupError is still null.
    connect(m_groups, &QTableWidget::itemChanged, this, [this] { checkGroups(); });
    return w;
}

QWidget* ReportSettingsDialog::parametersTab()
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    m_parameters = new QTableWidget(0, Columns, w);
    QStringList captions;
    // Captions are set by position, so the text ids from ParameterName to LookupFilter must be
    // consecutive and in the order of ParameterColumn.
    for (int id = text::ParameterName; id <= text::LookupFilter; ++id)
        captions << t(id);
    m_parameters->setHorizontalHeaderLabels(captions);
    m_parameters->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_parameters->horizontalHeader()->setStretchLastSection(true);
    for (const rep::ReportParameter& p : m_definition.parameters)
        addParameterRow(p);
    layout->addWidget(m_parameters);
    m_parameterError = errorLabel(w);
    layout->addWidget(m_parameterError);
    layout->addWidget(rowButtons(
        w,
        [this] {
            // The new row is the last one. It is added without signals, so its empty name raises
            // no fault before the user has typed anything.
            addParameterRow({});
            m_parameters->setCurrentCell(m_parameters->rowCount() - 1, Name);
            m_parameters->editItem(m_parameters->currentItem());
        },
        m_parameters, [this] { checkSelectionText(); }));
    // The selection is checked against the parameters, so renaming one can make or mend a fault
    // there too.
    connect(m_parameters, &QTableWidget::itemChanged, this, [this] {
        checkParameters();
        checkSelectionText();
    });
    return w;
}

// Appends one row. The blocker holds back itemChanged, which setItem would otherwise emit for each
// cell and so check a half-filled row. It silences the table widget only; its model still tells
// the view about the new row.
void ReportSettingsDialog::addParameterRow(const rep::ReportParameter& p)
{
    const QSignalBlocker quiet(m_parameters);
    const int row = m_parameters->rowCount();
    m_parameters->insertRow(row);
    // In the order of ParameterColumn; the empty string only keeps the place of Type, which the
    // loop skips.
    const QString texts[Columns] = {p.name, p.prompt, QString(), p.defaultValue,
                                    p.lookup.table, p.lookup.field1, p.lookup.field2, p.lookup.filter};
    for (int c = 0; c < Columns; ++c)
        if (c != Type)
            m_parameters->setItem(row, c, new QTableWidgetItem(texts[c]));
    auto* type = new QComboBox(m_parameters);
    type->addItems(t(text::ParameterTypes).split(QLatin1Char(';')));
    // A type missing from kTypes leaves the box on its first entry.
    for (int i = 0; i < int(std::size(kTypes)); ++i)
        if (kTypes[i] == p.type)
            type->setCurrentIndex(i);
    m_parameters->setCellWidget(row, Type, type);
}

// Reads the table row by row, nameless rows included, so the checks see what the user sees. Each
// parameter starts from a default one, so a field added to ReportParameter needs a column here to
// come through.
std::vector<rep::ReportParameter> ReportSettingsDialog::parametersShown() const
{
    std::vector<rep::ReportParameter> out;
    for (int row = 0; row < m_parameters->rowCount(); ++row) {
        rep::ReportParameter p;
        p.name = cell(m_parameters, row, Name);
        p.prompt = cell(m_parameters, row, Prompt);
        const auto* type = qobject_cast<QComboBox*>(m_parameters->cellWidget(row, Type));
        // A missing box counts as index 0, and the clamp keeps the index within the five types: -1
        // for no choice becomes 0, and 5 would become 4.
        p.type = kTypes[std::clamp(type ? type->currentIndex() : 0, 0, int(std::size(kTypes)) - 1)];
        p.defaultValue = cell(m_parameters, row, Default);
        p.lookup.table = cell(m_parameters, row, LookupTable);
        p.lookup.field1 = cell(m_parameters, row, LookupValue);
        p.lookup.field2 = cell(m_parameters, row, LookupShown);
        p.lookup.filter = cell(m_parameters, row, LookupFilter);
        out.push_back(p);
    }
    return out;
}

QWidget* ReportSettingsDialog::selectionTab()
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    m_selection = new QPlainTextEdit(m_definition.selection, w);
    layout->addWidget(m_selection);
    m_selectionError = errorLabel(w);
    layout->addWidget(m_selectionError);
    // The text was given to the constructor, so the first check is the dialog constructor's, not a
    // signal's.
    connect(m_selection, &QPlainTextEdit::textChanged, this, [this] { checkSelectionText(); });
    return w;
}

// Stops at the first faulty key, and counts from one for the user: a fault in row 0 is reported
// for group 1.
QString ReportSettingsDialog::checkGroups()
{
    QString fault;
    for (int g = 0; g < m_groups->rowCount() && fault.isEmpty(); ++g) {
        const FormulaCheck c = checkFormula(cell(m_groups, g, 0));
        if (!c.ok)
            fault = t(text::GroupFault).arg(g + 1).arg(faultText(c));
    }
    showFault(m_groupError, fault);
    return fault;
}

// A name must start with a letter or underscore, so an empty one fails as well. Names are compared
// in lower case: after "Year", a row named "year" is a duplicate and gets the same message.
QString ReportSettingsDialog::checkParameters()
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QSet<QString> seen;
    QString fault;
    for (const rep::ReportParameter& p : parametersShown()) {
        const QString folded = p.name.toLower();
        if (!name.match(p.name).hasMatch() || seen.contains(folded)) {
            fault = t(text::ParameterNameFault);
            break;
        }
        seen.insert(folded);
    }
    showFault(m_parameterError, fault);
    return fault;
}

// Passes the parameters as they stand in the table, not those of m_definition, so a selection can
// use one just added. An empty selection, or a dialog without a check function, has no fault.
QString ReportSettingsDialog::checkSelectionText()
{
    const QString selection = m_selection->toPlainText().trimmed();
    const QString fault =
        selection.isEmpty() || !m_check ? QString() : faultText(m_check(selection, parametersShown()));
    showFault(m_selectionError, fault);
    return fault;
}

rep::ReportDefinition ReportSettingsDialog::edited() const
{
    rep::ReportDefinition d = m_definition;
    d.page.paper = m_paper->currentText();
    d.page.landscape = m_orientation->currentIndex() == 1;
    d.page.marginLeft = m_margins[0]->value();
    d.page.marginTop = m_margins[1]->value();
    d.page.marginRight = m_margins[2]->value();
    d.page.marginBottom = m_margins[3]->value();
    for (int g = 0; g < m_groups->rowCount() && g < int(d.groups.size()); ++g) {
        rep::ReportGroup& group = d.groups[size_t(g)];
        group.key = cell(m_groups, g, 0);
        // The tick cells are used without a null test, because groupsTab() gives each row both of
        // them.
        group.newPage = m_groups->item(g, 1)->checkState() == Qt::Checked;
        group.keepTogether = m_groups->item(g, 2)->checkState() == Qt::Checked;
        // toInt gives 0 for text that is no number, and max lifts negatives: "abc" and "-3" both
        // become 0, "5" stays 5.
        group.topN = std::max(0, cell(m_groups, g, 3).toInt());
    }
    d.parameters = parametersShown();
    d.selection = m_selection->toPlainText().trimmed();
    return d;
}

// The array calls all three checks before the loop looks at any result, so each label is up to
// date even when an earlier page already has a fault.
void ReportSettingsDialog::accept()
{
    // The first fault's page comes to the front; nothing is taken.
    const std::pair<QString, int> faults[] = {{checkGroups(), 1}, {checkParameters(), 2}, {checkSelectionText(), 3}};
    for (const auto& [fault, tab] : faults)
        if (!fault.isEmpty()) {
            m_tabs->setCurrentIndex(tab);
            return;
        }
    QDialog::accept();
}

}  // namespace qel::design
