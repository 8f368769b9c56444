/*
 * Asks for a field, a condition, a direction, a match and a filter, and gives the answers to the
 * caller as codes and expressions. The caller supplies the cells, the record cache, the server ID
 * and the mode, then calls Show() and reads the getters when it returns true. The field box can be
 * typed in, so the chosen field is looked up by its text: one map leads from the words to an
 * entry's number, another from that number to the cell. Keys in the condition first pass the date
 * typing or the completion.
 */
#include "client/search/finddialog.h"

#include "client/data/datamap.h"
#include "client/document/cellvalue.h"
#include "client/document/dochooks.h"
#include "client/search/findcodes.h"
#include "client/search/findconditions.h"
#include "client/search/findfields.h"
#include "client/search/findtexts.h"
#include "shared/closekey.h"
#include "shared/datetyping.h"
#include "shared/languagenotice.h"
#include "shared/localenumber.h"
#include "shared/msgbox.h"
#include "shared/selectsoon.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::search {

namespace {

// The user's setting that switches the completion of the condition on.
const QString SuperseekSetting = QStringLiteral("Superseek");

// Character codes of the keys the typing rules know.
constexpr int CtrlC = 3;
constexpr int Backspace = DateTyping::Backspace;

QString uiText(int id)
{
    return UIStrings::GetUIString(id);
}

// The code of a key as the typing rules take it: Ctrl+C 3, Ctrl+D 4,
// Backspace 8, a typed character its code; -1 for a key they leave alone
// (moves, Delete, other shortcuts).
int keyCode(const QKeyEvent* e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        if (e->key() == Qt::Key_C)
            return CtrlC;
        if (e->key() == Qt::Key_D)
            return DateTyping::CtrlD;
        return -1;
    }
    if (e->key() == Qt::Key_Backspace)
        return Backspace;
    const QString t = e->text();
    // Delete can carry the character 127, and keys such as Enter or Tab one below 32; neither
    // counts as typed text.
    if (t.size() == 1 && t.at(0).unicode() >= 32 && t.at(0).unicode() != 127)
        return t.at(0).unicode();
    return -1;
}

// The find dialog's flavour of the date typing: the separators after the
// second and fifth character, Backspace as typed (the rest of the date comes
// back selected); a digit typed over the selected rest completes the date.
DateTyping::Options findDateTyping()
{
    DateTyping::Options o;
    o.backspaceRule = false;
    o.rearmAfterSelection = true;
    o.fixedSeparatorPositions = true;
    return o;
}

}  // namespace

FindDialog::FindDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_dateTyping(findDateTyping()), m_titleText(findtext::Find)
{
    m_bug.Register("QELFind");
    setObjectName(QStringLiteral("QELFind"));
    // The title's text ID must be set before this, as building the window already shows the texts.
    buildFace();
}

FindDialog::~FindDialog() = default;

namespace {

// The texts of the choices by their codes, for filling and for a switch of
// the language.
const std::pair<int, int> kDirections[] = {{findtext::All, finddir::All}, {findtext::Down, finddir::Down},
                                           {findtext::Up, finddir::Up}, {findtext::Last, finddir::Last}};
// The order here is the order of the list, and the first entry is the starting choice: the whole
// field.
const std::pair<int, int> kMatches[] = {{findtext::WholeField, findmatch::Whole}, {findtext::AnyPart, findmatch::AnyPart},
                                        {findtext::StartOfField, findmatch::Start}};
const std::pair<int, int> kFilters[] = {{findtext::NoFilter, findfilter::None}, {findtext::Documents, findfilter::Documents},
                                        {findtext::Rows, findfilter::Rows},
                                        {findtext::DocumentsAndRows, findfilter::DocumentsAndRows}};

// The entries of a choice shown again in the current language.
template <std::size_t N>
void retext(QComboBox* combo, const std::pair<int, int> (&texts)[N])
{
    // Entries are found by their stored code, not by place, since the filter list differs with the
    // mode. Setting only the text keeps the user's choice when the language changes.
    for (int i = 0; i < combo->count(); ++i)
        for (const auto& [text, code] : texts)
            if (combo->itemData(i).toInt() == code)
                combo->setItemText(i, uiText(text));
}

}  // namespace

void FindDialog::setTitleText(int text)
{
    // The ID is kept, not the text, so that applyTexts() can write the title again in another
    // language.
    m_titleText = text;
    setWindowTitle(uiText(text));
}

void FindDialog::applyTexts()
{
    setWindowTitle(uiText(m_titleText));
    const std::pair<QLabel*, int> labels[] = {{m_labels[FieldLabel], findtext::FieldLabel},
                                              {m_labels[ConditionLabel], findtext::ConditionLabel},
                                              {m_labels[DirectionLabel], findtext::DirectionLabel},
                                              {m_labels[MatchLabel], findtext::MatchLabel},
                                              {m_labels[FilterLabel], findtext::FilterLabel}};
    for (const auto& [label, text] : labels)
        label->setText(uiText(text) + QLatin1Char(':'));
    retext(m_cDirection, kDirections);
    retext(m_cMatch, kMatches);
    retext(m_cFilter, kFilters);
    m_cmdOK->setText(uiText(findtext::OK));
    m_cmdCancel->setText(uiText(findtext::Cancel));
}

void FindDialog::buildFace()
{
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto combo = [this](bool editable, const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setEditable(editable);
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        c->setMinimumWidth(fontMetrics().averageCharWidth() * 32);
        return c;
    };
    m_labels[FieldLabel] = label("Label1");
    m_labels[ConditionLabel] = label("Label2");
    m_labels[DirectionLabel] = label("Label3");
    m_labels[MatchLabel] = label("Label4");
    m_labels[FilterLabel] = label("lblFilter");
    m_cField = combo(true, "cField");
    // Enter in an editable combo box would otherwise add the typed text as an entry, and that
    // entry would have no cell in m_cellOfIndex.
    m_cField->setInsertPolicy(QComboBox::NoInsert);
    m_txtFind = new QLineEdit(this);
    m_txtFind->setObjectName(QStringLiteral("txtFind"));
    m_cDirection = combo(false, "cDirection");
    m_cMatch = combo(false, "cMatch");
    m_cFilter = combo(false, "cFilter");
    m_labels[FieldLabel]->setBuddy(m_cField);
    m_labels[ConditionLabel]->setBuddy(m_txtFind);
    m_labels[DirectionLabel]->setBuddy(m_cDirection);
    m_labels[MatchLabel]->setBuddy(m_cMatch);
    m_labels[FilterLabel]->setBuddy(m_cFilter);

    // The entries start with their codes only; applyTexts() gives them their words further down.
    // The first entry added becomes current, so the dialog starts with All and the whole field.
    for (const auto& [text, code] : kDirections)
        m_cDirection->addItem(QString(), code);
    for (const auto& [text, code] : kMatches)
        m_cMatch->addItem(QString(), code);

    m_cmdOK = new QPushButton(this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setDefault(true);
    m_cmdOK->setEnabled(false);
    m_cmdCancel = new QPushButton(this);
    m_cmdCancel->setObjectName(QStringLiteral("CmdCancel"));

    auto* grid = new QGridLayout;
    const std::pair<QLabel*, QWidget*> rows[] = {{m_labels[FieldLabel], m_cField}, {m_labels[ConditionLabel], m_txtFind},
                                                 {m_labels[DirectionLabel], m_cDirection}, {m_labels[MatchLabel], m_cMatch},
                                                 {m_labels[FilterLabel], m_cFilter}};
    int r = 0;
    for (const auto& [l, w] : rows) {
        grid->addWidget(l, r, 0);
        grid->addWidget(w, r, 1);
        ++r;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addSpacing(fontMetrics().height() / 2);
    all->addLayout(buttons);
    // The user cannot resize the window; it follows its content, so it grows when another language
    // has longer texts.
    all->setSizeConstraint(QLayout::SetFixedSize);

    // The texts now and again after every switch of the language.
    LanguageNotice::showAndFollow(this, [this] { applyTexts(); });

    m_txtFind->installEventFilter(this);
    // Fires for text set by code as well, so setFindText() and the completion also pass through
    // textChanged().
    connect(m_txtFind, &QLineEdit::textChanged, this, [this] { textChanged(); });
    connect(m_cField, &QComboBox::currentTextChanged, this, [this] { fieldChosen(); });
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] {
        m_result = false;
        reject();
    });
    installCloseKey(this);
    setTabOrder(m_cField, m_txtFind);
    setTabOrder(m_txtFind, m_cDirection);
    setTabOrder(m_cDirection, m_cMatch);
    setTabOrder(m_cMatch, m_cFilter);
    setTabOrder(m_cFilter, m_cmdOK);
    setTabOrder(m_cmdOK, m_cmdCancel);
}

// --- filling -----------------------------------------------------------------------------------------

void FindDialog::InitFilter()
{
    m_cFilter->clear();
    std::vector<int> entries;   // codes
    // The mode must be set before this call. The order of the codes here is the order
    // setFindFilter() counts on; a mode without entries, such as OtherRows, switches the list off.
    switch (m_mode) {
    case findmode::Browser:
        entries = {findfilter::None, findfilter::Documents, findfilter::Rows, findfilter::DocumentsAndRows};
        break;
    case findmode::Header:
    case findmode::List: entries = {findfilter::None, findfilter::Documents}; break;
    case findmode::FirstRows: entries = {findfilter::None, findfilter::Rows}; break;
    default: break;
    }
    for (int code : entries)
        m_cFilter->addItem(QString(), code);
    retext(m_cFilter, kFilters);
    // Adding the first entry made it current; that is undone, and FindFilter() reads as None until
    // setFindFilter() picks an entry.
    m_cFilter->setCurrentIndex(-1);
    m_cFilter->setEnabled(!entries.empty());
    m_labels[FilterLabel]->setEnabled(!entries.empty());
}

void FindDialog::setServerID(int16_t serverID)
{
    m_serverID = serverID;
    // Both setters hand over the cache and the server ID together, so they can be called in either
    // order.
    m_typeAhead.setSource(m_rows, m_serverID);
}

void FindDialog::setOB(const ds::CachePtr& rows)
{
    m_rows = rows;
    m_typeAhead.setSource(m_rows, m_serverID);
}

void FindDialog::CellArray(const Variant& cells)
{
    Proc p(m_bug, QStringLiteral("QELFind.CellArray"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        m_cells = cells;
        m_cField->clear();
        m_cellOfIndex.clear();
        m_indexOfText.clear();
        if (!cells.isArray()) {
            if (cells.isObject())
                AddItem(cells.toObject());
            return;
        }
        const VariantArray& a = cells.array();
        if (a.dimensions() == 2) {
            // The table is read along its second dimension first, within the array's own bounds,
            // which need not start at 0.
            for (int32_t i = a.lbound(1); i <= a.ubound(1); ++i)
                for (int32_t j = a.lbound(2); j <= a.ubound(2); ++j)
                    if (const Variant& v = a.at({i, j}); v.isObject())
                        AddItem(v.toObject());
        } else {
            for (const Variant& v : a.items())
                if (v.isObject())
                    AddItem(v.toObject());
        }
    });
    // AddItem() fills the list with the signals blocked, so the date mode of the entry now current
    // is worked out here.
    fieldChosen();
}

void FindDialog::setCells(const std::vector<std::shared_ptr<layout::CellInfo>>& cells)
{
    std::vector<Variant> items;
    for (const auto& c : cells)
        items.emplace_back(ObjectPtr(c));
    CellArray(Variant(VariantArray::fromList(std::move(items))));
}

void FindDialog::AddItem(const ObjectPtr& cell)
{
    const auto* info = dynamic_cast<const layout::CellInfo*>(cell.get());
    // A cell passed over here takes no number, so an entry's number can differ from the cell's
    // place in the array; m_cellOfIndex keeps the link.
    if (!info || info->type() == 0 || info->type() == 3)
        return;
    // The field as the window shows it: its cell's caption, else its path in
    // words; a caption two cells share names the path beside it.
    const QString path = QELDataMap::instance().fieldPathCaption(info->expr(), m_serverID);
    // Line breaks and runs of blanks in the caption become single blanks, and the mnemonic sign
    // goes: "&Unit", a line break and "price" show as "Unit price".
    QString shown = info->caption().simplified();
    shown.remove(QLatin1Char('&'));
    // A second cell captioned "Name" with the path "Partner > Name" is listed as "Name (Partner >
    // Name)".
    if (shown.isEmpty() || shown.compare(info->expr(), Qt::CaseInsensitive) == 0)
        shown = path;
    else if (m_indexOfText.contains(shown.toCaseFolded()) && shown.compare(path, Qt::CaseInsensitive) != 0)
        shown += QStringLiteral(" (") + path + QLatin1Char(')');
    const int index = m_cField->count();
    // Without the block the first entry would report a change before its cell is in the maps.
    const QSignalBlocker quiet(m_cField);
    m_cField->addItem(shown, info->dataType());
    m_cellOfIndex[index] = cell;
    const QString key = shown.toCaseFolded();
    // The first entry with the words keeps them; chosenIndex() finds an entry by its words alone.
    if (!m_indexOfText.contains(key))
        m_indexOfText.insert(key, index);
}

void FindDialog::FindField(const QString& name)
{
    // A listed cell of that field by its place, else the name's path in words.
    for (const auto& [index, cell] : m_cellOfIndex)
        if (const auto* info = dynamic_cast<const layout::CellInfo*>(cell.get());
            info && info->expr().compare(name.trimmed(), Qt::CaseInsensitive) == 0 && index < m_cField->count()) {
            m_cField->setCurrentIndex(index);
            // Called directly, since the combo box sends no signal when that entry was already
            // current.
            fieldChosen();
            return;
        }
    const QString shown = QELDataMap::instance().fieldPathCaption(name, m_serverID);
    const QString key = shown.toCaseFolded();
    if (!m_indexOfText.contains(key))
        m_indexOfText.insert(key, 0);
    const int index = m_indexOfText.value(key);
    // A number counts only while the list has such an entry. With an empty list the words go in as
    // typed text, and chosenIndex() gives -1 for them.
    if (index < m_cField->count())
        m_cField->setCurrentIndex(index);
    else
        m_cField->setEditText(shown);
    fieldChosen();
}

void FindDialog::setFindText(const QString& text)
{
    m_txtFind->setText(text);
    m_txtFind->selectAll();
}

int FindDialog::Direction() const
{
    return m_cDirection->currentData().toInt();
}

void FindDialog::setDirection(int direction)
{
    const int code = direction == finddir::Down || direction == finddir::Up || direction == finddir::Last
                         ? direction
                         : finddir::All;
    m_cDirection->setCurrentIndex(m_cDirection->findData(code));
}

int FindDialog::MatchMode() const
{
    return m_cMatch->currentData().toInt();
}

void FindDialog::setMatchMode(int match)
{
    const int code = match == findmatch::AnyPart || match == findmatch::Start ? match : findmatch::Whole;
    m_cMatch->setCurrentIndex(m_cMatch->findData(code));
}

int FindDialog::FindFilter() const
{
    const int index = m_cFilter->currentIndex();
    return index < 0 ? findfilter::None : m_cFilter->itemData(index).toInt();
}

void FindDialog::setFindFilter(int code)
{
    // The numbers are places in the list InitFilter() built for the mode, so it has to run first.
    // Rows is place 2 in Browser and 1 in FirstRows; in Header, which does not offer it, place 0
    // stands for None.
    int index = -1;
    switch (code) {
    case findfilter::None: index = 0; break;
    case findfilter::Documents: index = m_mode == findmode::FirstRows ? 0 : 1; break;
    case findfilter::Rows: index = m_mode == findmode::Browser ? 2 : (m_mode == findmode::FirstRows ? 1 : 0); break;
    case findfilter::DocumentsAndRows: index = m_mode == findmode::Browser ? 3 : 0; break;
    default: return;
    }
    if (index < m_cFilter->count())
        m_cFilter->setCurrentIndex(index);
}

bool FindDialog::Show()
{
    // Blocks until the dialog closes. showEvent() has set the result to false, and only confirm()
    // sets it to true, so Esc and the close box count as Cancel.
    exec();
    return m_result;
}

// --- the choices ---------------------------------------------------------------------------------------

int FindDialog::chosenIndex() const
{
    // The text decides, not the combo box's current entry, which can stay behind while the user
    // types. A listed name typed by hand in any case of letters counts as chosen; an unlisted one
    // gives -1.
    const int index = m_indexOfText.value(m_cField->currentText().trimmed().toCaseFolded(), -1);
    return index < m_cField->count() ? index : -1;
}

ObjectPtr FindDialog::cellAt(int index) const
{
    const auto it = m_cellOfIndex.find(index);
    return it == m_cellOfIndex.end() ? nullptr : it->second;
}

ObjectPtr FindDialog::Cell() const
{
    return cellAt(chosenIndex());
}

int FindDialog::DataType() const
{
    const int index = chosenIndex();
    return index < 0 ? 0 : m_cField->itemData(index).toInt();
}

QString FindDialog::FieldExpr() const
{
    if (const auto* info = dynamic_cast<const layout::CellInfo*>(Cell().get()))
        return info->expr();
    // A typed path may name its levels as shown ("Partner > Name").
    QString typed = m_cField->currentText().trimmed();
    typed.replace(QStringLiteral(" > "), QStringLiteral("."));
    return QELDataMap::instance().Translate(typed, UIStrings::UILanguage(), lang::Identifiers, m_serverID).toText();
}

int FindDialog::fieldType() const
{
    if (chosenIndex() >= 0)
        return DataType();
    try {
        return fieldTypeIn(m_rows, FieldExpr());
    } catch (const Error&) {
        reportIgnoredError();   // the text is taken as it is
        return 0;
    }
}

QString FindDialog::FindTxt() const
{
    return findTextFor(fieldType(), m_txtFind->text()).text;
}

QString FindDialog::fieldShown() const
{
    return m_cField->currentText().trimmed();
}

// --- events ------------------------------------------------------------------------------------------------

void FindDialog::showEvent(QShowEvent* event)
{
    // Cleared at each showing, so a dialog used again does not keep the former answer.
    m_result = false;
    QDialog::showEvent(event);
    activated();
}

bool FindDialog::event(QEvent* event)
{
    // This also happens when the user comes back from another window, so the focus returns to the
    // condition.
    if (event->type() == QEvent::WindowActivate)
        activated();
    return QDialog::event(event);
}

void FindDialog::activated()
{
    // The setting is read again each time: the user may switch it meanwhile.
    m_superseek = switchOn(QELSettings::instance().Value(SuperseekSetting, Variant(false)));
    m_txtFind->setFocus();
}

void FindDialog::fieldChosen()
{
    const int index = chosenIndex();
    m_dateMode = index >= 0 && m_cField->itemData(index).toInt() == datatype::Date;
}

void FindDialog::textChanged()
{
    Proc p(m_bug, QStringLiteral("QELFind.txtFind_Change"), Proc::LocalTop);
    p.run([&] {
        if (m_dateMode) {
            LineDateEditor editor(*m_txtFind);
            m_dateTyping.change(editor);
        }
        // Decided after the date typing, which may have changed the text.
        m_cmdOK->setEnabled(!m_txtFind->text().isEmpty());
    });
}

bool FindDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_txtFind) {
        // A true answer keeps the key from the line edit: it has been dealt with already.
        if (event->type() == QEvent::KeyPress)
            return conditionKey(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::FocusIn)
            selectAllSoon(m_txtFind);
    }
    return QDialog::eventFilter(watched, event);
}

bool FindDialog::typeAheadApplies() const
{
    // A completion continues the beginning of a value, so it cannot serve a search in any part of
    // the field. It also needs a listed field, as Cell() tells the completion which field to look
    // in.
    const int match = MatchMode();
    return m_superseek && (match == findmatch::Whole || match == findmatch::Start) && chosenIndex() >= 0
           && DataType() != datatype::Memo;
}

bool FindDialog::conditionKey(QKeyEvent* key)
{
    Proc p(m_bug, QStringLiteral("QELFind.txtFind_KeyPress"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    // On an error the answer is false, and the line edit types the key as usual.
    return p.run(false, [&] {
        int code = keyCode(key);
        if (code < 0)
            return false;
        if (m_dateMode) {
            LineDateEditor editor(*m_txtFind);
            // keyCode() does not return 0, so a 0 here comes from keyPress() and means that the
            // key is done with.
            m_dateTyping.keyPress(editor, code);
            return code == 0;
        }
        if (!typeAheadApplies())
            return false;
        const bool handled = typeAheadKey(code);
        p.RaiseShutdownError();
        return handled;
    });
}

bool FindDialog::typeAheadKey(int code)
{
    // Ctrl+C and the other control keys are typed as they are.
    if (code < 32 && code != Backspace)
        return false;
    const QString text = m_txtFind->text();
    // After a completion the selected rest is only a suggestion, so the typed part ends where the
    // selection starts.
    const int caret = m_txtFind->hasSelectedText() ? m_txtFind->selectionStart() : m_txtFind->cursorPosition();
    QString keyText;
    if (code == Backspace) {
        // With one typed character left, Backspace selects everything; the next character then
        // starts at 0 and replaces the text.
        if (caret == 1)
            m_txtFind->selectAll();
        if (caret <= 1)
            return true;
        // Removes the suggestion and the last typed character: "Miller" with "Mil" typed leaves
        // "Mi" to be completed.
        keyText = text.left(caret - 1);
    } else {
        keyText = text.left(caret) + QChar(char16_t(code));
    }
    const QString value = m_typeAhead.complete(Cell(), keyText);
    if (!value.isEmpty()) {
        // With "Mi" typed and "ller" selected, an "l" gives the key text "Mil"; if the completion
        // is "Miller", the last 3 characters are selected. The text is set first, as setting it
        // clears the selection.
        m_txtFind->setText(value);
        m_txtFind->setSelection(int(keyText.size()), int(value.size() - keyText.size()));
    } else {
        m_txtFind->setText(keyText);
        m_txtFind->setCursorPosition(int(keyText.size()));
    }
    return true;
}

void FindDialog::confirm()
{
    Proc p(m_bug, QStringLiteral("QELFind.cmdOK_Click"), Proc::LocalTop);
    p.run([&] {
        // A typed name must name a field of the data searched.
        if (chosenIndex() < 0 && m_rows && !isFieldOf(m_rows, FieldExpr())) {
            // The dialog stays open. Without a record cache there is nothing to check a typed name
            // against, and it passes.
            docMsgBox(UIStrings::GetUIString(findtext::NoSuchField, {Variant(fieldShown())}), msgstyle::Exclamation);
            m_cField->setFocus();
            return;
        }
        const int type = fieldType();
        const QString text = m_txtFind->text();
        cellvalue::Misfit misfit = findTextFor(type, text).misfit;
        // findTextFor() tests numbers only, so a date is tried here; a text that reads as no date,
        // or as an empty one, is refused.
        if (misfit == cellvalue::Misfit::None && type == datatype::Date) {
            const cellvalue::Typed d = cellvalue::convertTyped(datatype::Date, text);
            if (!d.ok() || d.value.isNull())
                misfit = cellvalue::Misfit::Date;
        }
        if (misfit != cellvalue::Misfit::None) {
            docMsgBox(UIStrings::GetUIString(findtext::FieldMessage,
                                             {Variant(fieldShown()), Variant(cellvalue::misfitText(misfit))}),
                      msgstyle::Exclamation);
            m_txtFind->setFocus();
            return;
        }
        // The getters read the widgets, which keep their contents after the dialog closes.
        m_result = true;
        accept();
    });
}

}  // namespace qel::search
