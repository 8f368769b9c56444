/*
 * Builds a modal dialog out of a parameter bag, one labelled input row for each item, and writes
 * the answers back into the same bag. showInputBox creates the dialog; its constructor first takes
 * the option items out of the bag, then adds the rows, and connects their signals and filters
 * last. Edits set m_changed, and leaving an input or pressing Enter leads to changeCallback, which
 * stores the answers, asks the caller's callback and, if it answers True, reloads the inputs from
 * the bag. accept refuses while a required input is empty, then stores the answers and closes.
 * Rows hold plain pointers to widgets that belong to the dialog, and the connected lambdas point
 * into m_rows, so that list must not change after construction.
 */
#include "shared/inputbox.h"
#include "shared/msgbox.h"

#include "components/dataserver/server/params.h"
#include "shared/datetyping.h"
#include "shared/inputtyping.h"
#include "shared/memoeditor.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"
#include "shared/screenplace.h"

#include <QtCore/QPointer>
#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

#include <algorithm>

namespace qel {

// The box's helpers live in its own namespace (the library is built as one
// unit, where anonymous namespaces of several files meet).
namespace inputbox {

// Pixel widths follow from 15 twips to the pixel: 2415 / 15 = 161 and 330 / 15 = 22.
constexpr int InputWidthPixels = 161;    // 2415 twips
constexpr int BrowseWidthPixels = 22;    // 330 twips
constexpr int IconPixels = 32;
// This must stay Qt::UserRole: QComboBox stores the data given to addItem under that role, so
// combos and check lists keep the given text in the same place.
constexpr int EntryRole = Qt::UserRole;  // a list entry's text as the caller gave it

const QString& designedCaption()
{
    static const QString text = QStringLiteral("QEL");
    return text;
}

enum class Kind { Text, Date, Number, Memo, FreeList, SelectList, CheckList };

// The order of the tests decides when several flags are set. An entry array wins over the memo,
// date and number flags, and MultiSelect wins over SelectOnly; without an array, IsMemo beats
// DateFormat, which beats NumericFormat.
Kind kindOf(const ds::IQELParamsImpl& item)
{
    if (item.Value().isArray() && item.Value().kind() == Variant::Kind::Array) {
        if (item.flag(QStringLiteral("MultiSelect")))
            return Kind::CheckList;
        return item.flag(QStringLiteral("SelectOnly")) ? Kind::SelectList : Kind::FreeList;
    }
    if (item.flag(QStringLiteral("IsMemo")))
        return Kind::Memo;
    if (item.flag(QStringLiteral("DateFormat")))
        return Kind::Date;
    return item.flag(QStringLiteral("NumericFormat")) ? Kind::Number : Kind::Text;
}

QStyle::StandardPixmap iconOf(int32_t buttons)
{
    // Masking drops the button bits, so the same icon comes out with or without Cancel. A value
    // outside the three cases, 0 included, gets the question mark.
    switch (buttons & inputbox::IconMask) {
    case 16: return QStyle::SP_MessageBoxCritical;
    case 48: return QStyle::SP_MessageBoxWarning;
    case 64: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_MessageBoxQuestion;
    }
}

// Reads and removes an option item of the box; false when it is not there.
bool takeOption(ds::IQELParamsImpl& params, const char* name, Variant& value)
{
    // Removing the item matters as much as reading it: what stays in the bag becomes an input row.
    // When the option is missing, value keeps its former content, so callers must test the result
    // before using it.
    const QString key = QString::fromLatin1(name);
    if (!params.Exists(key))
        return false;
    value = params.Item(key);
    params.Remove(key);
    return true;
}

// A text in another language through the logged-on session; unchanged without one.
QString translated(const QString& text, int from, int to)
{
    // The hook is looked up on each call, so a translator installed later takes effect at once.
    // Empty texts are not sent to it.
    const InputBoxHooks& hooks = inputBoxHooks();
    return hooks.translate && !text.isEmpty() ? hooks.translate(text, from, to) : text;
}

QColor errorColour()
{
    const InputBoxHooks& hooks = inputBoxHooks();
    return hooks.errorColour ? hooks.errorColour() : QColor(Qt::yellow);
}

// Focus that moves inside the box: leaving an input so is leaving it for
// another control (a window that opens over the box or a combo's list is not).
bool movesInsideTheBox(Qt::FocusReason reason)
{
    // Popup and window activation reasons are left out, so opening a combo's list or the memo
    // editor does not run the change callback.
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
           || reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
}

}  // namespace inputbox

using inputbox::Kind;

// The one shared set of hooks, handed out by reference so that a caller can fill it in. An unset
// hook is tested for before use and falls back to a default.
InputBoxHooks& inputBoxHooks()
{
    static InputBoxHooks hooks;
    return hooks;
}

// One item of the bag with its widgets. The index counts from 1, as the callback receives it,
// while the grid row is index - 1. The widgets have Qt parents, so a Row deletes nothing.
struct InputBox::Row {
    QString name;
    int index = 0;
    Kind kind = Kind::Text;
    QLabel* label = nullptr;
    QWidget* input = nullptr;
    QPushButton* browse = nullptr;   // memo items
    bool mustExist = false;
    bool translate = false;
    bool invalidDate = false;

    // These casts give null when the input is of another class, and callers use that to tell the
    // kinds apart. Date, Number and Text rows share the line edit.
    QLineEdit* line() const { return qobject_cast<QLineEdit*>(input); }
    QComboBox* combo() const { return qobject_cast<QComboBox*>(input); }
    QPlainTextEdit* memo() const { return qobject_cast<QPlainTextEdit*>(input); }
    QListWidget* list() const { return qobject_cast<QListWidget*>(input); }
};

// The caller's bag itself is changed: the options are gone after construction, so a second box on
// the same bag would not see them.
InputBox::InputBox(const std::shared_ptr<ds::IQELParamsImpl>& params, int32_t buttons, const QString& title,
                   QWidget* parent)
    : QDialog(parent), m_params(params)
{
    m_bug.Register(QStringLiteral("frmInputBox"));
    setObjectName(QStringLiteral("frmInputBox"));
    setWindowTitle(title.isEmpty() ? inputbox::designedCaption() : title);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setSizeGripEnabled(false);
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(2, 1);

    bool icon = true;
    bool escCancels = true;
    int extraWidth = 0;
    Variant option;
    if (inputbox::takeOption(*m_params, "NoIco", option))
        icon = !option.isTrue();
    if (inputbox::takeOption(*m_params, "CallBack", option) && option.isObject())
        m_callback = option.toObject();
    if (inputbox::takeOption(*m_params, "NoDefault", option))
        m_okDefault = !option.isTrue();
    if (inputbox::takeOption(*m_params, "NoCancel", option))
        escCancels = !option.isTrue();
    // The width comes in twips and is added to the standard width: 1500 adds 100 pixels. The
    // division drops fractions, and a negative width counts as 0.
    if (inputbox::takeOption(*m_params, "InputWidth", option) && option.isNumeric())
        extraWidth = std::max(0, int(option.toLongOr(0)) / TwipsPerPixel);

    // The list is taken after the options have been removed, otherwise they would show up as rows.
    const std::vector<ds::ParamsPtr> items = m_params->items();
    m_rows.reserve(items.size());
    int index = 0;
    for (const ds::ParamsPtr& item : items)
        addRow(item, ++index, extraWidth);

    // The icon spans the item rows in column 0. The lower bound of 1 keeps the span valid for a
    // bag without items; the buttons then go to grid row 1, and with three items to row 3.
    if (icon) {
        m_icon = new QLabel(this);
        m_icon->setObjectName(QStringLiteral("icon"));
        m_icon->setPixmap(style()->standardIcon(inputbox::iconOf(buttons)).pixmap(inputbox::IconPixels, inputbox::IconPixels));
        m_icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        grid->addWidget(m_icon, 0, 0, std::max(1, index), 1);
    }

    // Apart from the icon bits the value must equal OkCancel exactly; other button codes give a
    // box with OK alone.
    const bool withCancel = (buttons & ~inputbox::IconMask) == inputbox::OkCancel;
    m_buttons = new QDialogButtonBox(this);
    m_ok = m_buttons->addButton(msgCaption(MsgCaption::OK), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(m_okDefault);
    m_ok->setAutoDefault(m_okDefault);
    if (withCancel) {
        QPushButton* cancel = m_buttons->addButton(msgCaption(MsgCaption::Cancel), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("cmdCancel"));
        cancel->setAutoDefault(false);
    }
    grid->addWidget(m_buttons, std::max(1, index), 1, 1, 2);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &InputBox::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Esc needs both a Cancel button and no NoCancel option. NoCancel leaves the button itself in
    // place and usable.
    m_escCancels = withCancel && escCancels;

    // The first input takes the focus when the box opens (a disabled one cannot).
    if (!m_rows.empty() && m_rows.front().input->isEnabled())
        m_rows.front().input->setFocus();
    // Connecting after the start values are set keeps them from counting as edits or running
    // checkDate. It also waits until m_rows has stopped growing, since watch keeps the address of
    // each row.
    for (Row& row : m_rows)
        watch(row);
    m_changed = false;
}

InputBox::~InputBox() = default;

void InputBox::addRow(const std::shared_ptr<ds::IQELParamsImpl>& item, int index, int extraWidth)
{
    auto* grid = static_cast<QGridLayout*>(layout());
    Row row;
    row.name = item->Name();
    row.index = index;
    row.kind = inputbox::kindOf(*item);
    row.mustExist = item->flag(QStringLiteral("mustexist"));
    row.translate = item->flag(QStringLiteral("Translate"));
    // The position is stored inside the item under "Index", the same number the callback gets as
    // its first argument.
    m_params->setItem(row.name, QStringLiteral("Index"), Variant(index));
    const int width = inputbox::InputWidthPixels + extraWidth;
    QWidget* cell = nullptr;   // what the input's column holds

    switch (row.kind) {
    case Kind::FreeList:
    case Kind::SelectList: {
        auto* combo = new QComboBox(this);
        // Both list kinds are editable combos; what sets them apart is the flag passed to
        // ComboCompletion. NoInsert keeps a typed text from becoming an entry, which would have no
        // given text behind it.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);   // the completion is the box's own
        std::vector<std::pair<QString, QString>> entries;   // shown, given
        for (const Variant& entry : item->Value().array().items())
            entries.emplace_back(shown(row, entry.toText()), entry.toText());
        // Sorting goes by the text the user sees, not by the given one. Being stable, it keeps the
        // caller's order for entries that look the same.
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return QString::localeAwareCompare(a.first, b.first) < 0;
        });
        for (const auto& [text, given] : entries)
            combo->addItem(text, given);
        new ComboCompletion(*combo, row.kind == Kind::SelectList);
        row.input = combo;
        break;
    }
    case Kind::CheckList: {
        auto* list = new QListWidget(this);
        for (const Variant& entry : item->Value().array().items()) {
            auto* line = new QListWidgetItem(shown(row, entry.toText()), list);
            line->setData(inputbox::EntryRole, entry.toText());
            line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
            line->setCheckState(Qt::Unchecked);
        }
        // Room for four text lines plus the frame at top and bottom: with 16 pixel lines and a 1
        // pixel frame, 4 * 16 + 2 = 66.
        list->setMaximumHeight(list->fontMetrics().height() * 4 + 2 * list->frameWidth());
        row.input = list;
        break;
    }
    case Kind::Memo: {
        auto* memo = new QPlainTextEdit(this);
        // Without this the memo would take Tab as text and the keyboard could not leave it that
        // way.
        memo->setTabChangesFocus(true);
        memo->setMaximumHeight(memo->fontMetrics().height() * 4 + 2 * memo->frameWidth());
        memo->setMinimumWidth(width - inputbox::BrowseWidthPixels);
        row.browse = new QPushButton(QStringLiteral("..."), this);
        row.browse->setObjectName(QStringLiteral("cmdBrowse") + QString::number(index));
        row.browse->setAutoDefault(false);
        row.browse->setFixedWidth(inputbox::BrowseWidthPixels);
        row.input = memo;
        // Memo and browse button share one grid cell through this holder. row.input stays the memo
        // itself, because focus, events and answers are matched against it.
        cell = new QWidget(this);
        auto* line = new QHBoxLayout(cell);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(memo, 1);
        line->addWidget(row.browse, 0, Qt::AlignTop);
        break;
    }
    default: {
        auto* edit = new QLineEdit(this);
        if (item->flag(QStringLiteral("Password")))
            edit->setEchoMode(QLineEdit::Password);
        // The typing helpers must be attached before watch installs the box's filter: Qt runs the
        // filter installed last first, and the box relies on seeing Enter before them.
        if (row.kind == Kind::Number)
            new NumberTyping(*edit);
        if (row.kind == Kind::Date) {
            new LineDateTyping(*edit, true);
            edit->setPlaceholderText(DatePattern::current().placeholder());
        }
        row.input = edit;
        break;
    }
    }
    row.input->setObjectName(row.name);
    if (row.kind != Kind::Memo)
        row.input->setMinimumWidth(width);
    // Needs row.input in place and, for lists, the entries already added, since it searches them
    // for the start value.
    showValue(row, *item, false);

    // The prompt as given, else the item's name in the user's language.
    const QString label = item->Exists(QStringLiteral("Label"))
                              ? item->text(QStringLiteral("Label"))
                              : inputbox::translated(row.name, lang::Identifiers, UIStrings::UILanguage());
    row.label = new QLabel(label, this);
    // Shown as given: no buddy, so an "&" in a prompt is no mnemonic.
    row.label->setTextFormat(Qt::PlainText);
    row.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(row.label, index - 1, 1);
    grid->addWidget(cell ? cell : row.input, index - 1, 2);
    m_rows.push_back(std::move(row));
}

// Change, focus and key handling of a row's input, connected once every row
// is in place (the rows stay where they are from then on).
void InputBox::watch(Row& row)
{
    const auto changed = [this] { m_changed = true; };
    // The lambdas keep this address for the life of the dialog, so adding, removing or reordering
    // rows later would leave it dangling.
    Row* at = &row;
    if (QLineEdit* edit = row.line()) {
        connect(edit, &QLineEdit::textChanged, this, changed);
        if (row.kind == Kind::Date)
            connect(edit, &QLineEdit::textChanged, this, [this, at] { checkDate(*at); });
    } else if (QPlainTextEdit* memo = row.memo()) {
        connect(memo, &QPlainTextEdit::textChanged, this, changed);
    } else if (QComboBox* combo = row.combo()) {
        connect(combo, &QComboBox::editTextChanged, this, changed);
        // activated also fires when the user picks the current entry again, where the text does
        // not change. A check list matches none of these branches: its ticks do not set m_changed
        // and are read when the answers are written.
        connect(combo, &QComboBox::activated, this, changed);
    }
    if (row.browse)
        connect(row.browse, &QPushButton::clicked, this, [this, at] { openMemoEditor(*at); });
    // After the typing rules' own filters: the box sees Enter first.
    if (row.kind != Kind::CheckList)
        row.input->installEventFilter(this);
}

// Finds the row by the widget's address; null tells eventFilter that the event belongs to some
// other object.
InputBox::Row* InputBox::rowOf(const QObject* input)
{
    for (Row& row : m_rows)
        if (row.input == input)
            return &row;
    return nullptr;
}

// Opposite of answered: texts go from the identifier language to the user's here and back there.
// Both leave the text alone unless the item has the Translate flag.
QString InputBox::shown(const Row& row, const QString& text) const
{
    return row.translate ? inputbox::translated(text, lang::Identifiers, UIStrings::UILanguage()) : text;
}

QString InputBox::answered(const Row& row, const QString& text) const
{
    return row.translate ? inputbox::translated(text, UIStrings::UILanguage(), lang::Identifiers) : text;
}

// The item's value in its input: when the box is built, and again after a
// change callback (reload), where a date field keeps a text that is no date
// and the lists keep their checks.
void InputBox::showValue(Row& row, const ds::IQELParamsImpl& item, bool reload)
{
    const Variant value = item.Value();
    const bool none = value.isEmpty() || value.isNull();
    // After Values2Params every value is a text: an array a callback wrote
    // leaves the input as it is.
    const Kind kind = reload && value.isArray() ? Kind::CheckList : row.kind;
    // Sending a reloaded array to the CheckList case skips the input's content, yet the enabled
    // state below is still refreshed.
    switch (kind) {
    case Kind::FreeList:
    case Kind::SelectList: {
        // On building: the array's first entry; then the last entry equal to
        // DefaultValue (on reload: to the value), without regard to case.
        QComboBox* combo = row.combo();
        // After Values2Params the value is the chosen text, no longer the entries.
        const QString wanted = reload ? value.toText() : item.text(QStringLiteral("DefaultValue"));
        // With entries Red and Blue and the default "BLUE", chosen starts as Red and the loop
        // changes it to Blue. Without a default Red stays, although Blue stands first in the
        // sorted list.
        QString chosen;
        if (!reload && !value.array().items().empty())
            chosen = value.array().items().front().toText();
        for (int i = 0; i < combo->count(); ++i) {
            const QString given = combo->itemData(i).toString();
            if (!wanted.isEmpty() && given.compare(wanted, Qt::CaseInsensitive) == 0)
                chosen = given;
        }
        // A null text means that nothing was chosen. On a reload without a match the combo is left
        // as it is, so a freely typed text survives.
        const int at = chosen.isNull() ? -1 : combo->findData(chosen);
        if (at >= 0) {
            combo->setCurrentIndex(at);
            combo->setEditText(combo->itemText(at));
        } else if (!reload) {
            combo->setCurrentIndex(-1);
            combo->setEditText(QString());
        }
        break;
    }
    case Kind::CheckList: {
        if (reload)
            break;
        QListWidget* list = row.list();
        const QString wanted = item.text(QStringLiteral("DefaultValue"));
        // DefaultValue moves the current row and ticks nothing. The first row is current without a
        // match, the last match wins, and -1 stands for an empty list.
        int current = list->count() > 0 ? 0 : -1;
        for (int i = 0; i < list->count(); ++i)
            if (!wanted.isEmpty() && list->item(i)->data(inputbox::EntryRole).toString().compare(wanted, Qt::CaseInsensitive) == 0)
                current = i;
        list->setCurrentRow(current);
        break;
    }
    // writeValues stores a date as the typed text, so on a reload the field changes only if the
    // callback put in a real Date or emptied the value. On building, a value that is not a Date
    // leaves the field empty.
    case Kind::Date: {
        if (value.kind() == Variant::Kind::Date)
            row.line()->setText(DatePattern::current().format(dateTimeFromDate(value.toDate()).date()));
        else if (none || !reload)
            row.line()->setText(QString());
        break;
    }
    // Booleans are kept out although they count as numeric. A text is taken over only if it reads
    // as a number in the current locale; otherwise the field is cleared, on a reload too.
    case Kind::Number: {
        QString text;
        if (value.isNumericKind() && value.kind() != Variant::Kind::Boolean)
            text = NumberTyping::numberText(value.toDoubleOr(0), QLocale());
        else if (value.kind() == Variant::Kind::String && NumberTyping::isNumber(value.toText(), QLocale()))
            text = value.toText();
        row.line()->setText(text);
        break;
    }
    case Kind::Memo: row.memo()->setPlainText(none ? QString() : shown(row, value.toText())); break;
    case Kind::Text: row.line()->setText(none ? QString() : shown(row, value.toText())); break;
    }
    // Read again on each reload, so a callback can lock or unlock an input by changing ReadOnly in
    // the bag.
    const bool enabled = !item.flag(QStringLiteral("ReadOnly"));
    row.input->setEnabled(enabled);
    if (row.browse)
        row.browse->setEnabled(enabled);
}

// Names match without regard to case and the first matching row wins; an unknown name gives null.
QWidget* InputBox::input(const QString& item) const
{
    for (const Row& row : m_rows)
        if (row.name.compare(item, Qt::CaseInsensitive) == 0)
            return row.input;
    return nullptr;
}

QLabel* InputBox::prompt(const QString& item) const
{
    for (const Row& row : m_rows)
        if (row.name.compare(item, Qt::CaseInsensitive) == 0)
            return row.label;
    return nullptr;
}

// Null has two meanings here: no such item, or an item that is not a memo and so has no button.
QPushButton* InputBox::browseButton(const QString& item) const
{
    for (const Row& row : m_rows)
        if (row.name.compare(item, Qt::CaseInsensitive) == 0)
            return row.browse;
    return nullptr;
}

int InputBox::invalidDates() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.invalidDate; }));
}

Variant InputBox::answerOf(const Row& row) const
{
    switch (row.kind) {
    case Kind::FreeList:
    case Kind::SelectList: {
        // An entry answers as the caller gave it; a typed text translated back.
        const QComboBox* combo = row.combo();
        const QString text = combo->currentText();
        // The match is exact, case included. With "Blau" shown for the given "Blue", picking or
        // typing "Blau" answers "Blue", while "blau" matches no entry and goes through answered.
        const int at = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        return Variant(at >= 0 ? combo->itemData(at).toString() : answered(row, text));
    }
    case Kind::Memo: return Variant(answered(row, row.memo()->toPlainText()));
    case Kind::CheckList: {
        const QListWidget* list = row.list();
        std::vector<Variant> checked;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                checked.push_back(Variant(list->item(i)->data(inputbox::EntryRole).toString()));
        if (checked.empty())
            checked.push_back(Variant(QString()));   // one empty entry, as callers expect
        return Variant(VariantArray::fromList(std::move(checked)));
    }
    case Kind::Text: return Variant(answered(row, row.line()->text()));
    default: return Variant(row.line()->text());   // dates and numbers as typed
    }
}

bool InputBox::isEmptyInput(const Row& row) const
{
    // A check list needs its own test: with nothing ticked its answer is still an array, holding
    // one empty text.
    if (row.kind == Kind::CheckList) {
        const QListWidget* list = row.list();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                return false;
        return true;
    }
    return answerOf(row).toText().isEmpty();
}

void InputBox::writeValues()
{
    for (const Row& row : m_rows) {
        const Variant answer = answerOf(row);
        if (row.kind == Kind::CheckList) {
            // Empty texts are not counted, so the single empty entry of an unticked list gives 0
            // and two ticked entries with text give 2.
            int count = 0;
            for (const Variant& v : answer.array().items())
                count += v.toText().isEmpty() ? 0 : 1;
            m_params->setItem(row.name, QStringLiteral("SelectionCount"), Variant(count));
        }
        // This replaces the item's value. For a list item the entry array is gone from the bag
        // afterwards, so the entries then live in the widget alone and a reload compares against
        // the chosen text.
        m_params->setItem(row.name, answer);
    }
}

void InputBox::readValues()
{
    for (Row& row : m_rows) {
        // The callback may have taken items out of the bag; their inputs keep what they show.
        const ds::ParamsPtr item = m_params->child(row.name);
        if (!item)
            continue;
        showValue(row, *item, true);
        // SetFocus works once: it is switched off here so that the next reload does not repeat it.
        // If several items ask, the last row wins. The move itself waits for gotFocus.
        if (item->flag(QStringLiteral("SetFocus"))) {
            item->setItem(QStringLiteral("SetFocus"), Variant(false));
            m_focusRequest = row.index;
        }
    }
}

void InputBox::changeCallback(const Row& row)
{
    // Not again while the reload moves the focus (an input it disables).
    if (!m_callback || !m_changed || m_notifying)
        return;
    // The destructor clears the flag even when an exception leaves the block; otherwise no later
    // change would be reported.
    struct Notifying {
        bool& on;
        explicit Notifying(bool& flag) : on(flag) { on = true; }
        ~Notifying() { on = false; }
    } notifying(m_notifying);
    Proc p(m_bug, QStringLiteral("frmInputBox.Validate"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        writeValues();
        // A callback that fails answers False: the inputs keep what was typed.
        bool reload = false;
        {
            // The inner frame keeps a failing callback apart from the rest: run gives False, the
            // reload is skipped and the change still counts as reported.
            Proc call(m_bug, QStringLiteral("frmInputBox.Notify"));
            call.setErrorAction(action::Quiet);
            reload = call.run(false, [&] {
                Args args{Variant(row.index), Variant(inputbox::NotifyChanged), Variant(row.name),
                          Variant(ObjectPtr(m_params))};
                return m_callback->call(QStringLiteral("Notify"), args).isTrue();
            });
        }
        if (reload)
            readValues();
    });
    // Must come after readValues, because filling the inputs fires their change signals and sets
    // the flag again.
    m_changed = false;
}

void InputBox::gotFocus(const Row& row)
{
    // The request is taken and cleared before the focus moves. If the user tabs into row 2 while
    // the callback asked for row 4, row 2 passes the focus on, and row 4 then finds no request and
    // selects its text.
    const int request = m_focusRequest;
    m_focusRequest = 0;
    if (request != 0 && request != row.index) {
        for (const Row& other : m_rows)
            if (other.index == request) {
                other.input->setFocus(Qt::OtherFocusReason);
                return;
            }
    }
    if (QLineEdit* edit = row.line())
        edit->selectAll();
    else if (QPlainTextEdit* memo = row.memo())
        memo->selectAll();
    else if (QComboBox* combo = row.combo())
        combo->lineEdit()->selectAll();
}

void InputBox::moveOn(const Row& row)
{
    // Runs before the search for the next input, since the reload may enable or disable some of
    // them.
    changeCallback(row);
    const auto at = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.input == row.input; });
    const std::size_t count = m_rows.size();
    const std::size_t from = std::size_t(at - m_rows.begin());
    // Goes round from the last row to the first and stops short of the starting row: with three
    // rows and from = 2 it tries 0, then 1.
    for (std::size_t step = 1; step < count; ++step) {
        const Row& next = m_rows[(from + step) % count];
        if (next.input->isEnabled() && !next.input->isHidden()) {
            changeCallback(row);
            next.input->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    gotFocus(row);   // no other input takes the focus: this one again
}

void InputBox::checkDate(Row& row)
{
    const QString text = row.line()->text();
    // An empty date is valid here; whether it may stay empty is decided by mustExist in accept.
    const bool invalid = !text.isEmpty() && !DatePattern::current().parse(text);
    // The palette is touched only when the state flips, not on each keystroke.
    if (invalid != row.invalidDate) {
        row.invalidDate = invalid;
        QPalette colours = row.input->palette();
        colours.setColor(QPalette::Base, invalid ? inputbox::errorColour() : palette().color(QPalette::Base));
        row.input->setPalette(colours);
    }
    // One wrong date in the box is enough to disable OK, so the count runs over the other rows as
    // well.
    m_ok->setEnabled(invalidDates() == 0);
}

void InputBox::openMemoEditor(const Row& row)
{
    QPlainTextEdit* memo = row.memo();
    if (!memo || !memo->isEnabled())
        return;
    MemoEditor editor(this);
    editor.setWindowTitle(QStringLiteral("QEL"));
    editor.setText(memo->toPlainText());
    editor.exec();
    if (editor.Canceled())
        return;
    // Setting the text fires textChanged, so the edit is marked here and reported to the callback
    // once the memo loses the focus inside the box.
    memo->setPlainText(editor.Text());
    memo->setFocus(Qt::OtherFocusReason);
}

bool InputBox::eventFilter(QObject* watched, QEvent* event)
{
    Row* row = rowOf(watched);
    if (!row)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        gotFocus(*row);
        break;
    case QEvent::FocusOut:
        if (inputbox::movesInsideTheBox(static_cast<QFocusEvent*>(event)->reason()))
            changeCallback(*row);
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The Enter key of the number pad carries the keypad modifier; without dropping it, that
        // key would count as a chord in a memo.
        const Qt::KeyboardModifiers chord = key->modifiers() & ~Qt::KeypadModifier;
        if (row->kind == Kind::Memo && key->key() == Qt::Key_F4 && !(chord & Qt::ShiftModifier)) {
            openMemoEditor(*row);
            return true;
        }
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            break;
        if (row->kind == Kind::Memo && chord != Qt::NoModifier)
            break;   // Shift+Enter or Ctrl+Enter: a new line
        // click does nothing on a disabled button, so Enter cannot close the box while a date is
        // wrong. The key is swallowed in that case too.
        if (m_okDefault) {
            m_ok->click();
            return true;
        }
        if (row->kind == Kind::Number)
            break;   // the number filter refuses Enter
        moveOn(*row);
        return true;
    }
    default: break;
    }
    // Focus events and unhandled keys pass on from here, so the inputs still do their normal work.
    return QDialog::eventFilter(watched, event);
}

void InputBox::keyPressEvent(QKeyEvent* event)
{
    // Esc is Cancel's key only while Cancel answers it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !m_escCancels) {
        // Accepting the event without calling QDialog stops Esc from rejecting the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void InputBox::accept()
{
    // Reset first, so an attempt that ends at an empty required input does not count as a success.
    m_result = false;
    for (const Row& row : m_rows)
        if (row.mustExist && isEmptyInput(row)) {
            row.input->setFocus();
            QApplication::beep();
            return;   // the box stays open
        }
    // Cancelling skips this write, but answers that changeCallback stored earlier remain in the
    // bag.
    writeValues();
    m_result = true;
    QDialog::accept();
}

bool showInputBox(const ObjectPtr& params, int32_t buttons, const QString& title)
{
    Proc p(Proc::Module, QStringLiteral("UIGlobal.ShowInputBox"));
    return p.run(false, [&] {
        // Silent mode answers True with the bag untouched: no value is written and the options are
        // still in it.
        if (UIGlobal::silentMode())
            return true;
        const auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(params);
        if (!bag)
            return false;
        // Counts the open box for as long as this scope lasts, also when an exception ends it. It
        // is declared before box, so the dialog is deleted before the count drops.
        struct Depth {
            Depth() { ++UIGlobal::modalDepth(); }
            ~Depth() { --UIGlobal::modalDepth(); }
        } depth;
        // Over the window the user works in; on its own while the main window is minimised.
        const QWidget* main = UIGlobal::mainWindow();
        QWidget* owner = main && main->isMinimized() ? nullptr : UIGlobal::boxOwner();
        // Watched, not owned here: an owner that goes while the box is open takes the box with it.
        struct Box {
            QPointer<InputBox> form;
            ~Box() { delete form.data(); }
        } box{new InputBox(bag, buttons, title, owner)};
        box.form->exec();
        // The pointer is null if the owner was destroyed during exec; the answer is then False and
        // the destructor deletes nothing.
        return box.form && box.form->result();
    });
}

}  // namespace qel
