#include "shared/inputbox.h"

#include "components/dataserver/server/params.h"
#include "shared/datetyping.h"
#include "shared/qelbug.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtGui/QKeyEvent>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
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

constexpr int TwipsPerPixel = 15;
constexpr int InputWidthPixels = 161;   // 2415 twips
constexpr int IconPixels = 32;
constexpr int EntryRole = Qt::UserRole;   // a list entry's text as the caller gave it

const QString& designedCaption()
{
    static const QString text = QStringLiteral(" QEL");
    return text;
}

enum class Kind { Text, Password, Date, Number, Memo, FreeList, SelectList, CheckList };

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
    if (item.flag(QStringLiteral("NumericFormat")))
        return Kind::Number;
    return item.flag(QStringLiteral("Password")) ? Kind::Password : Kind::Text;
}

// The start text of a text input: a date item shows dates only, a number item numbers only.
QString startText(const Variant& value, Kind kind)
{
    if (value.isNull() || value.isEmpty())
        return QString();
    if (kind == Kind::Date)
        return value.kind() == Variant::Kind::Date ? DatePattern::current().format(dateTimeFromDate(value.toDate()).date()) : QString();
    if (kind == Kind::Number)
        return value.isNumericKind() ? value.toText() : QString();
    return value.toText();
}

QStyle::StandardPixmap iconOf(int32_t buttons)
{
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
    const QString key = QString::fromLatin1(name);
    if (!params.Exists(key))
        return false;
    value = params.Item(key);
    params.Remove(key);
    return true;
}

}  // namespace inputbox

using inputbox::Kind;

struct InputBox::Row {
    QString name;
    Kind kind = Kind::Text;
    QLabel* label = nullptr;
    QWidget* input = nullptr;
    bool mustExist = false;
};

InputBox::InputBox(const std::shared_ptr<ds::IQELParamsImpl>& params, int32_t buttons, const QString& title,
                   QWidget* parent)
    : QDialog(parent), m_params(params)
{
    setWindowTitle(title.isEmpty() ? inputbox::designedCaption() : title);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setSizeGripEnabled(false);
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(2, 1);

    bool icon = true;
    bool okDefault = true;
    bool escCancels = true;
    int extraWidth = 0;
    Variant option;
    if (inputbox::takeOption(*m_params, "NoIco", option))
        icon = !option.isTrue();
    inputbox::takeOption(*m_params, "CallBack", option);   // no change notices: the caller's values stand
    if (inputbox::takeOption(*m_params, "NoDefault", option))
        okDefault = !option.isTrue();
    if (inputbox::takeOption(*m_params, "NoCancel", option))
        escCancels = !option.isTrue();
    if (inputbox::takeOption(*m_params, "InputWidth", option) && option.isNumeric())
        extraWidth = std::max(0, int(option.toLongOr(0)) / inputbox::TwipsPerPixel);

    const std::vector<ds::ParamsPtr> items = m_params->items();
    int index = 0;
    for (const ds::ParamsPtr& item : items)
        addRow(item, ++index, extraWidth);

    if (icon) {
        m_icon = new QLabel(this);
        m_icon->setObjectName(QStringLiteral("icon"));
        m_icon->setPixmap(style()->standardIcon(inputbox::iconOf(buttons)).pixmap(inputbox::IconPixels, inputbox::IconPixels));
        m_icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        grid->addWidget(m_icon, 0, 0, std::max(1, index), 1);
    }

    const bool withCancel = (buttons & ~inputbox::IconMask) == inputbox::OkCancel;
    m_buttons = new QDialogButtonBox(this);
    QPushButton* ok = m_buttons->addButton(UIStrings::GetUIString(buttontext::OK), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(okDefault);
    ok->setAutoDefault(okDefault);
    if (withCancel) {
        QPushButton* cancel = m_buttons->addButton(UIStrings::GetUIString(buttontext::Cancel), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("cmdCancel"));
        cancel->setAutoDefault(false);
    }
    grid->addWidget(m_buttons, std::max(1, index), 1, 1, 2);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &InputBox::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_escCancels = withCancel && escCancels;
    if (!m_rows.empty())
        m_rows.front().input->setFocus();
}

InputBox::~InputBox() = default;

void InputBox::keyPressEvent(QKeyEvent* event)
{
    // Esc is Cancel's key only while Cancel answers it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !m_escCancels) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void InputBox::addRow(const std::shared_ptr<ds::IQELParamsImpl>& item, int index, int extraWidth)
{
    auto* grid = static_cast<QGridLayout*>(layout());
    Row row;
    row.name = item->Name();
    row.kind = inputbox::kindOf(*item);
    row.mustExist = item->flag(QStringLiteral("mustexist"));
    m_params->setItem(row.name, QStringLiteral("Index"), Variant(index));
    const Variant value = item->Value();
    const QString chosen = item->text(QStringLiteral("DefaultValue"));

    switch (row.kind) {
    case Kind::FreeList:
    case Kind::SelectList: {
        auto* combo = new QComboBox(this);
        combo->setEditable(row.kind == Kind::FreeList);
        QStringList entries;
        for (const Variant& entry : value.array().items())
            entries << entry.toText();
        QStringList sorted = entries;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
        for (const QString& entry : sorted)
            combo->addItem(entry, entry);
        // The array's first entry, then the last one equal to DefaultValue.
        QString shown = entries.isEmpty() ? QString() : entries.front();
        for (const QString& entry : entries)
            if (!chosen.isEmpty() && entry.compare(chosen, Qt::CaseInsensitive) == 0)
                shown = entry;
        combo->setCurrentIndex(combo->findData(shown));
        row.input = combo;
        break;
    }
    case Kind::CheckList: {
        auto* list = new QListWidget(this);
        int current = value.array().items().empty() ? -1 : 0;
        int i = 0;
        for (const Variant& entry : value.array().items()) {
            auto* line = new QListWidgetItem(entry.toText(), list);
            line->setData(inputbox::EntryRole, entry.toText());
            line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
            line->setCheckState(Qt::Unchecked);
            if (!chosen.isEmpty() && entry.toText().compare(chosen, Qt::CaseInsensitive) == 0)
                current = i;
            ++i;
        }
        list->setCurrentRow(current);
        list->setMaximumHeight(list->fontMetrics().height() * 4 + 2 * list->frameWidth());
        row.input = list;
        break;
    }
    case Kind::Memo: {
        auto* memo = new QPlainTextEdit(inputbox::startText(value, row.kind), this);
        memo->setTabChangesFocus(true);
        memo->setMaximumHeight(memo->fontMetrics().height() * 4 + 2 * memo->frameWidth());
        row.input = memo;
        break;
    }
    default: {
        auto* edit = new QLineEdit(inputbox::startText(value, row.kind), this);
        if (row.kind == Kind::Password)
            edit->setEchoMode(QLineEdit::Password);
        if (row.kind == Kind::Number) {
            static const QRegularExpression number(QStringLiteral("[+-]?[0-9]*([.,][0-9]*)?"));
            edit->setValidator(new QRegularExpressionValidator(number, edit));
        }
        if (row.kind == Kind::Date)
            edit->setPlaceholderText(DatePattern::current().placeholder());
        row.input = edit;
        break;
    }
    }
    row.input->setObjectName(row.name);
    row.input->setMinimumWidth(inputbox::InputWidthPixels + extraWidth);
    row.input->setEnabled(!item->flag(QStringLiteral("ReadOnly")));

    row.label = new QLabel(item->Exists(QStringLiteral("Label")) ? item->text(QStringLiteral("Label")) : row.name, this);
    // Shown as given: no buddy, so an "&" in a prompt is no mnemonic.
    row.label->setTextFormat(Qt::PlainText);
    row.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(row.label, index - 1, 1);
    grid->addWidget(row.input, index - 1, 2);
    m_rows.push_back(std::move(row));
}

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

Variant InputBox::answerOf(const Row& row) const
{
    switch (row.kind) {
    case Kind::FreeList:
    case Kind::SelectList: return Variant(static_cast<QComboBox*>(row.input)->currentText());
    case Kind::Memo: return Variant(static_cast<QPlainTextEdit*>(row.input)->toPlainText());
    case Kind::CheckList: {
        auto* list = static_cast<QListWidget*>(row.input);
        std::vector<Variant> checked;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                checked.push_back(Variant(list->item(i)->data(inputbox::EntryRole).toString()));
        if (checked.empty())
            checked.push_back(Variant(QString()));   // one empty entry, as callers expect
        return Variant(VariantArray::fromList(std::move(checked)));
    }
    default: return Variant(static_cast<QLineEdit*>(row.input)->text());
    }
}

bool InputBox::isEmptyInput(const Row& row) const
{
    if (row.kind == Kind::CheckList) {
        auto* list = static_cast<QListWidget*>(row.input);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                return false;
        return true;
    }
    return answerOf(row).toText().isEmpty();
}

void InputBox::accept()
{
    m_result = false;
    for (const Row& row : m_rows)
        if (row.mustExist && isEmptyInput(row)) {
            row.input->setFocus();
            QApplication::beep();
            return;   // the box stays open
        }
    for (const Row& row : m_rows) {
        const Variant answer = answerOf(row);
        if (row.kind == Kind::CheckList) {
            int count = 0;
            for (const Variant& v : answer.array().items())
                count += v.toText().isEmpty() ? 0 : 1;
            m_params->setItem(row.name, QStringLiteral("SelectionCount"), Variant(count));
        }
        m_params->setItem(row.name, answer);
    }
    m_result = true;
    QDialog::accept();
}

bool showInputBox(const ObjectPtr& params, int32_t buttons, const QString& title)
{
    Proc p(Proc::Module, QStringLiteral("UIGlobal.ShowInputBox"));
    return p.run(false, [&] {
        if (UIGlobal::silentMode())
            return true;
        const auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(params);
        if (!bag)
            return false;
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
        return box.form && box.form->result();
    });
}

}  // namespace qel
