/*
 * Shows a form's captions in a grid with columns for the languages and returns the edited table to
 * its host. Scripts drive clsTranslator: they set FormName and TextTable, then Show() opens a
 * TranslatorWindow whose Host callbacks lead back to the object's events. setForm() fills the
 * grid, showing some cells under readable captions with the stored text kept beside, and table()
 * reads the stored text back. Apply and Save pass that table on through raise(); export and import
 * move it through a file. TranslationHints supplies suggestions while a language cell is edited.
 */
#include "client/shell/translator.h"

#include "shared/msgbox.h"
#include "shared/uistrings.h"
#include "shared/namecaptions.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace qel {

using layout::CaptionMismatch;
using layout::CaptionTable;

namespace {

// Columns 0 to 3 identify a caption and are read-only, 4 to 9 hold the languages and are the ones
// an import writes, and 10 is the read-only row column. The code below also uses the numbers 4 and
// 6 directly, so the layout cannot be shifted here alone.
constexpr int kLastLanguageColumn = 9;
constexpr int kRowColumn = 10;
// The stored text of a cell shown by its caption (part, form, field).
constexpr int kStoredRole = Qt::UserRole + 1;

// The language of a table column in the order the hints keep them
// (English, Estonian, Latvian, Finnish); -1 for Russian and the rest.
int hintLanguage(int column)
{
    switch (column) {
    case 6:
        return 0;
    case 4:
    case 5:
        return 1;
    case 8:
        return 2;
    case 9:
        return 3;
    default:
        return -1;
    }
}

// A program text as a caption would say it: without the accelerator mark
// and a closing colon or ellipsis.
QString captionForm(QString text)
{
    // Removes an "&" that no other "&" follows. Of a doubled mark the first stays and the second
    // goes, so "A && B" becomes "A & B".
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    text = text.trimmed();
    // Strips as many closing marks as there are: "Save as..." loses three dots. The second trim
    // removes a blank that stood before them, as in "Name :".
    while (text.endsWith(u':') || text.endsWith(u'.'))
        text.chop(1);
    return text.trimmed();
}

// The key under which addText() files a text and suggestions() finds it; both must use it, or
// equal captions would miss each other. "&Open..." and "open" both give "open".
QString plainText(const QString& text)
{
    return captionForm(text).toCaseFolded();
}

// Finds whole words: "row" is found in "Row 5" but not in "browse". The word is escaped, so a dot
// in a glossary term stands for itself, and Unicode properties make accented letters count as
// letters. An empty word is turned away first, since its pattern would match an empty caption.
bool containsWord(const QString& text, const QString& word)
{
    if (word.isEmpty())
        return false;
    const QRegularExpression re(QStringLiteral("(?<!\\w)") + QRegularExpression::escape(word) + QStringLiteral("(?!\\w)"),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re.match(text).hasMatch();
}

}  // namespace

QString captionMismatchText(const CaptionMismatch& m)
{
    using namespace translatortext;
    // BadRow and Differs leave the switch for the text at the end, which names the row with both
    // the expected and the found caption. A missing row has nothing found and an extra row nothing
    // expected, so those texts carry one caption.
    switch (m.reason) {
    case CaptionMismatch::None:
        return QString();
    case CaptionMismatch::NotSheetLayout:
        return UIStrings::GetUIString(NotSheetLayout);
    case CaptionMismatch::MissingRow:
        return UIStrings::GetUIString(RowsMissing, QStringList{QString::number(m.row), m.expected});
    case CaptionMismatch::ExtraRow:
        return UIStrings::GetUIString(RowsExtra, QStringList{QString::number(m.row), m.found});
    case CaptionMismatch::BadRow:
    case CaptionMismatch::Differs:
        break;
    }
    return UIStrings::GetUIString(RowDiffers, QStringList{QString::number(m.row), m.expected, m.found});
}

// ------------------------------------------------------------------ hints

void TranslationHints::addTerm(const QStringList& texts)
{
    // Shorter rows are dropped, because suggestions() indexes a kept row with 0 to 3 unchecked.
    if (texts.size() >= 4)
        m_terms.push_back(texts.mid(0, 4));
}

void TranslationHints::addText(const QStringList& texts)
{
    if (texts.size() < 4 || texts[0].trimmed().isEmpty())
        return;
    // The index is taken before the text is added, so it is the place the text is about to get.
    // Indexes stay valid when the vector grows. Texts that differ in marks or case share one key,
    // and all of them are kept.
    m_textsByEnglish[plainText(texts[0])].push_back(int(m_texts.size()));
    m_texts.push_back(texts.mid(0, 4));
}

TranslationHints TranslationHints::fromGlossary(const QByteArray& glossary)
{
    TranslationHints h;
    // The row whose first cell is "English" holds the column names and is no term.
    for (const TextLine& line : textLines(glossary).lines)
        if (line.cells.size() >= 4 && line.cells[0] != QLatin1String("English"))
            h.addTerm(line.cells);
    return h;
}

const TranslationHints& TranslationHints::program()
{
    // Built at the first call and kept for the rest of the program. All four languages are stored,
    // so a change of the interface language needs no rebuild.
    static const TranslationHints hints = [] {
        QFile f(QStringLiteral(":/glossary/glossary.tsv"));
        // If the glossary cannot be opened, the hints come from the program's own texts alone.
        TranslationHints h = fromGlossary(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        // The four texts must stand in the order hintLanguage() numbers them: English 0, Estonian
        // 1, Latvian 2, Finnish 3.
        for (const TextTable::Row& row : UIStrings::table().rows())
            h.addText({row.texts[lang::English - 3], row.texts[lang::Estonian - 3], row.texts[lang::Latvian - 3],
                       row.texts[lang::Finnish - 3]});
        return h;
    }();
    return hints;
}

// Texts equal to the whole caption come first, then glossary terms for single words in it. For
// column 8 the language is 2, so the Latvian text of each match is offered. Column 7 gets an empty
// list, and so does a row too short to index.
QStringList TranslationHints::suggestions(const QStringList& row, int column) const
{
    QStringList out;
    const int language = hintLanguage(column);
    if (language < 0 || row.size() < layout::CaptionColumns)
        return out;
    // Blank translations and repeats are left out; the first occurrence keeps its place.
    auto add = [&out](const QString& s) {
        if (!s.trimmed().isEmpty() && !out.contains(s))
            out << s;
    };
    // Column 4 serves as the English text while column 6 is still empty.
    const QString english = row[6].isEmpty() ? row[4] : row[6];
    const auto texts = m_textsByEnglish.constFind(plainText(english));
    if (texts != m_textsByEnglish.constEnd())
        for (int i : *texts)
            add(captionForm(m_texts[std::size_t(i)][language]));
    for (const QStringList& term : m_terms) {
        // A term counts as found when its word in any of the four languages occurs in column 4, 5
        // or 6, so a caption without English text can still bring up suggestions.
        const bool found = std::any_of(term.begin(), term.end(), [&](const QString& word) {
            return containsWord(row[4], word) || containsWord(row[5], word) || containsWord(row[6], word);
        });
        if (found)
            add(term[language]);
    }
    return out;
}

// ------------------------------------------------------------------ the window

namespace {

// A language cell is edited in a box that offers the cell's suggestions.
class SuggestionDelegate : public QStyledItemDelegate {
public:
    explicit SuggestionDelegate(TranslatorWindow& window) : QStyledItemDelegate(&window), m_window(window) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("suggestions"));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        // A typed text stays as typed: no completion to a suggestion on Return.
        box->setCompleter(nullptr);
        // The table is read back from the grid for each editor, so suggestions follow what was
        // just typed in the row's other cells.
        const CaptionTable t = m_window.table();
        if (index.row() < int(t.size()))
            box->addItems(m_window.hints().suggestions(t[std::size_t(index.row())], index.column()));
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Filling an editable box makes its first entry the current text; this puts the cell's own
        // text back, so that opening and leaving the editor does not replace it with a suggestion.
        static_cast<QComboBox*>(editor)->setEditText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    TranslatorWindow& m_window;
};

}  // namespace

// The host's callbacks are optional: an empty chooser counts as a cancelled choice, and without a
// save callback the Save button is disabled. That button state is fixed here, at construction.
TranslatorWindow::TranslatorWindow(Host host, const TranslationHints& hints, QWidget* parent)
    : QDialog(parent), m_host(std::move(host)), m_hints(hints)
{
    setObjectName(QStringLiteral("QELTranslator"));
    setModal(false);
    m_grid = new QTableWidget(0, layout::CaptionColumns, this);
    m_grid->setObjectName(QStringLiteral("captions"));
    QStringList headers;
    // The header texts must have consecutive ids starting at FirstColumn, in column order.
    for (int c = 0; c < kRowColumn; ++c)
        headers << UIStrings::GetUIString(translatortext::FirstColumn + c);
    headers << QStringLiteral("#");
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->verticalHeader()->hide();
    // The view does not take ownership of its delegate; the delegate's parent, this window,
    // deletes it.
    m_grid->setItemDelegate(new SuggestionDelegate(*this));
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);

    auto button = [this](const char* name, int text) {
        auto* b = new QPushButton(UIStrings::GetUIString(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Otherwise a Return pressed in the dialog could trigger one of the buttons.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* apply = button("apply", translatortext::Apply);
    QPushButton* save = button("save", translatortext::Save);
    QPushButton* exportButton = button("export", translatortext::Export);
    QPushButton* importButton = button("import", translatortext::Import);
    QPushButton* close = button("close", translatortext::Close);
    connect(apply, &QPushButton::clicked, this, [this] {
        if (m_host.apply)
            m_host.apply(table());
    });
    connect(save, &QPushButton::clicked, this, [this] {
        if (m_host.save)
            m_host.save(table());
    });
    save->setEnabled(bool(m_host.save));
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString path = m_host.chooseFile ? m_host.chooseFile(this, true) : QString();
        if (!path.isEmpty())
            exportTo(path);
    });
    connect(importButton, &QPushButton::clicked, this, [this] {
        const QString path = m_host.chooseFile ? m_host.chooseFile(this, false) : QString();
        if (!path.isEmpty())
            importFrom(path);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(exportButton);
    buttons->addWidget(importButton);
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(1200, 560);
    retitle();
}

void TranslatorWindow::retitle()
{
    setWindowTitle(UIStrings::GetUIString(translatortext::Title, QStringList{m_formName}));
}

// Replaces the whole content of the grid. Each cell gets an item, with empty text where a row is
// too short; importFrom() relies on this and uses the items without a null test.
void TranslatorWindow::setForm(const QString& name, const CaptionTable& table)
{
    m_formName = name;
    retitle();
    m_grid->setRowCount(int(table.size()));
    for (int r = 0; r < int(table.size()); ++r)
        for (int c = 0; c < layout::CaptionColumns; ++c) {
            const QStringList& row = table[std::size_t(r)];
            const QString text = c < row.size() ? row[c] : QString();
            auto* item = new QTableWidgetItem(text);
            if (c < 4 || c == kRowColumn)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // The part, the form and the field as a person reads them, the
            // stored names beside for whoever writes scripts; the table keeps them.
            if (c < 4 && c != 2 && !text.isEmpty()) {
                // Keeps the stored text before the shown one is replaced. table() prefers this
                // value, so the readable caption never gets into the table handed out.
                item->setData(kStoredRole, text);
                // Column 0 gets a part caption and column 3 a field caption with the stored name
                // beside it. Column 1 is treated as a part too, unless column 0 says "Read" in any
                // case; then its text is shown unchanged.
                const QString caption = c == 0   ? captions::partCaption(text, {})
                                        : c == 1 ? (row.value(0).compare(QStringLiteral("Read"), Qt::CaseInsensitive) == 0
                                                        ? text
                                                        : captions::withInternalName(captions::partCaption(text, {}), text))
                                                 : captions::withInternalName(captions::fieldPathCaption(text, {}), text);
                item->setText(caption);
            }
            m_grid->setItem(r, c, item);
        }
    m_grid->resizeColumnsToContents();
    // Room to type in the empty languages; a long caption does not push the rest away.
    const int least = m_grid->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 16;
    // Example with an "x" 7 pixels wide: least is 112, so a language column of 60 grows to 112,
    // and any column of 300 shrinks to 224.
    for (int c = 0; c < layout::CaptionColumns; ++c) {
        const int width = m_grid->columnWidth(c);
        if (c >= 4 && c <= kLastLanguageColumn && width < least)
            m_grid->setColumnWidth(c, least);
        else if (width > least * 2)
            m_grid->setColumnWidth(c, least * 2);
    }
}

// Language cells carry no stored value and give their shown text, so edits come through, while
// cells with a stored value give that back. A cell without an item counts as empty.
CaptionTable TranslatorWindow::table() const
{
    CaptionTable t;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < layout::CaptionColumns; ++c) {
            const QTableWidgetItem* item = m_grid->item(r, c);
            const QVariant stored = item ? item->data(kStoredRole) : QVariant();
            row << (stored.isValid() ? stored.toString() : item ? item->text() : QString());
        }
        t.push_back(row);
    }
    return t;
}

void TranslatorWindow::say(const QString& text)
{
    if (m_host.message)
        m_host.message(this, text);
}

bool TranslatorWindow::exportTo(const QString& path)
{
    // QSaveFile writes beside the target and replaces it at commit(), so a failed export leaves an
    // existing file as it was. The commit therefore has to come last in the chain.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(layout::captionTableFile(table())) < 0 || !f.commit()) {
        say(UIStrings::GetUIString(translatortext::FileUnwritable, QStringList{path, f.errorString()}));
        return false;
    }
    return true;
}

// Reading and merging work on copies, and the grid is touched after both have succeeded, so a
// refused file changes no cell. The imported texts reach the host when Apply or Save is pressed.
bool TranslatorWindow::importFrom(const QString& path)
{
    QFile f(path);
    CaptionTable read;
    int line = 0;
    if (!f.open(QIODevice::ReadOnly) || !layout::readCaptionTableFile(f.readAll(), &read, &line)) {
        // The line number stays 0 when the file could not even be opened.
        say(UIStrings::GetUIString(translatortext::FileUnreadable, QStringList{path, QString::number(line)}));
        return false;
    }
    CaptionTable current = table();
    const CaptionMismatch m = layout::mergeLanguageColumns(current, read);
    if (!m.ok()) {
        say(captionMismatchText(m));
        return false;
    }
    // Writes back the language columns alone; the read-only cells keep their captions and stored
    // values.
    for (int r = 0; r < int(current.size()); ++r)
        for (int c = 4; c <= kLastLanguageColumn; ++c)
            m_grid->item(r, c)->setText(current[std::size_t(r)][c]);
    return true;
}

// ------------------------------------------------------------------ the object

namespace {

const MemberTable& translatorMembers()
{
    static const MemberTable table(
        QStringLiteral("clsTranslator"),
        {
            Member{QStringLiteral("Connect"), nullptr, nullptr,
                   [](Object& o, Args& a) {
                       // Arguments that are not given become empty strings.
                       static_cast<clsTranslator&>(o).Connect(a.size() > 0 ? a[0].toText() : QString(),
                                                              a.size() > 1 ? a[1].toText() : QString());
                       return Variant();
                   }},
            Member{QStringLiteral("FormName"),
                   [](Object& o, Args&) { return Variant(static_cast<clsTranslator&>(o).FormName); },
                   [](Object& o, Args&, const Variant& v) { static_cast<clsTranslator&>(o).FormName = v.toText(); },
                   nullptr},
            Member{QStringLiteral("FormIndex"),
                   [](Object& o, Args&) { return Variant(static_cast<clsTranslator&>(o).FormIndex); },
                   [](Object& o, Args&, const Variant& v) { static_cast<clsTranslator&>(o).FormIndex = v.toText(); },
                   nullptr},
            Member{QStringLiteral("TextTable"),
                   [](Object& o, Args&) {
                       auto& t = static_cast<clsTranslator&>(o);
                       // While the window exists the grid is the current state, so a script sees
                       // edits that were not applied yet; afterwards it gets the table last kept
                       // in textTable.
                       if (t.window())
                           t.textTable = t.window()->table();
                       return clsTranslator::tableToVariant(t.textTable);
                   },
                   [](Object& o, Args&, const Variant& v) {
                       // A table set while the window is open reaches the grid through the next
                       // Show(). Reading TextTable before that takes the grid's content again.
                       static_cast<clsTranslator&>(o).textTable = clsTranslator::tableFromVariant(v);
                   },
                   nullptr},
            Member{QStringLiteral("Show"), nullptr, nullptr,
                   [](Object& o, Args&) {
                       static_cast<clsTranslator&>(o).Show();
                       return Variant();
                   }},
        });
    return table;
}

}  // namespace

clsTranslator::clsTranslator() = default;

// The window's signals are cut before it is deleted, since its destroyed signal would otherwise
// call OnExit through an object that is itself being destroyed.
clsTranslator::~clsTranslator()
{
    if (m_window) {
        m_window->disconnect();
        delete m_window.data();
    }
}

const MemberTable* clsTranslator::memberTable() const
{
    return &translatorMembers();
}

void clsTranslator::Connect(const QString& database, const QString& user)
{
    m_database = database;
    m_user = user;
}

// Rows count from 1 and cells from 0: the text in table[0][4] ends up in row 1, cell 4. An empty
// table gives an empty Variant instead of an array without rows.
Variant clsTranslator::tableToVariant(const CaptionTable& table)
{
    if (table.empty())
        return Variant();
    Variant rows = layout::newArray1(1, int32_t(table.size()));
    for (std::size_t r = 0; r < table.size(); ++r) {
        Variant cells = layout::newArray1(0, layout::CaptionColumns - 1);
        for (int c = 0; c < layout::CaptionColumns && c < table[r].size(); ++c)
            cells.mutableArray().at(c) = Variant(table[r][c]);
        rows.mutableArray().at(int32_t(r) + 1) = cells;
    }
    return rows;
}

// Walks the arrays by their own bounds, so a script may count from 0 or 1. A value that is no
// one-dimensional array gives an empty table; a row that is none gives an empty row, which keeps
// the following rows in place.
CaptionTable clsTranslator::tableFromVariant(const Variant& value)
{
    CaptionTable t;
    if (value.kind() != Variant::Kind::Array || value.array().dimensions() != 1)
        return t;
    const VariantArray& rows = value.array();
    for (int32_t r = rows.lbound(); r <= rows.ubound(); ++r) {
        QStringList row;
        const Variant& cells = rows.at(r);
        if (cells.kind() == Variant::Kind::Array && cells.array().dimensions() == 1)
            for (int32_t c = cells.array().lbound(); c <= cells.array().ubound(); ++c)
                row << cells.array().at(c).toText();
        t.push_back(row);
    }
    return t;
}

// The table is stored before the event runs, so that the handler finds it in the object. The
// handler reports through the reference; without a handler the answer is false.
bool clsTranslator::raise(const std::function<void(bool&)>& event, const CaptionTable& table)
{
    textTable = table;
    bool success = false;
    if (event)
        event(success);
    return success;
}

void clsTranslator::Show()
{
    // An open window is used again. The callbacks capture this object and read its handlers when
    // they run, but whether there is a Save callback is decided here: a SaveForm set later counts
    // once a new window is made.
    if (!m_window) {
        TranslatorWindow::Host host;
        host.apply = [this](const CaptionTable& t) { return raise(UpdateStrings, t); };
        if (SaveForm)
            host.save = [this](const CaptionTable& t) { return raise(SaveForm, t); };
        host.chooseFile = [this](QWidget* parent, bool save) {
            if (chooseFile)
                return chooseFile(parent, save);
            const QString filter = UIStrings::GetUIString(translatortext::FileKind) + QStringLiteral(" (*.txt *.tsv)");
            // The name proposed for an export is the FormIndex at the time of the click.
            return save ? QFileDialog::getSaveFileName(parent, QString(), FormIndex + QStringLiteral(".txt"), filter)
                        : QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
        };
        host.message = [this](QWidget* parent, const QString& text) {
            if (message)
                message(parent, text);
            else
                QELMsgBox(text, 48);
            Q_UNUSED(parent)
        };
        m_window = new TranslatorWindow(std::move(host), TranslationHints::program());
        // Closing deletes the window, which sends destroyed and so runs OnExit. Hiding it instead
        // would never report the end.
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(m_window.data(), &QObject::destroyed, [this] {
            if (OnExit)
                OnExit();
        });
    }
    // Refills the grid from textTable at each call, also for a window already open, so edits made
    // since the last Apply, Save or reading of TextTable are replaced.
    m_window->setForm(FormName, textTable);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void registerTranslator()
{
    // Each creation by name makes a separate object with its own table and window.
    registerProgId(QString::fromLatin1(clsTranslator::ProgId), [] { return ObjectPtr(std::make_shared<clsTranslator>()); });
}

}  // namespace qel
