/*
 * Lets the user pick a shortcut, a form and a window kind for a link, and writes the picks into a
 * private copy of it. Both setLinkInfo() and setTarget() run fill(), which rebuilds the lists from
 * the copy and, once there is a valid target, from the server's rows. The form and shortcut lists
 * hold as item data an index into m_formRows and m_shortcutRows, so a list and its vector must be
 * cleared and filled together. Choosing a shortcut sets and disables the other two lists, and
 * accept() reads all three back into the copy.
 */
#include "client/design/propbrowser/linkinfodialog.h"

#include "client/design/formprops/shortcutpropsdialog.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"
#include "shared/extart.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"
#include "shared/buttontexts.h"
#include "shared/namecaptions.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::design {

namespace {

using L = layout::LinkInfo;

constexpr int kCaption = 55;       // "Link form"
constexpr int kShortcutLabel = 165;
constexpr int kFormLabel = 55;
constexpr int kKindLabel = 56;     // "Form type"
constexpr int kNotRead = 2530;     // "The forms and shortcuts of the link could not be read: %1"

QString linkText(int id)
{
    return UIStrings::GetUIString(id);
}

// The kind list's entries: text and value.
struct KindEntry {
    int textId;
    int32_t value;
};
// The values are those of Kind and also of a shortcut's Type column, so findData() on the kind
// list serves the link's own type and a chosen shortcut's alike.
constexpr KindEntry kKinds[] = {{149, 1}, {150, 2}, {151, 4}, {152, 8}};

// The text after a shortcut's name that tells its kind.
QString kindSuffix(int32_t type)
{
    switch (type) {
    case 1: return linkText(154);
    case 2: return linkText(155);
    case 4: return linkText(156);
    case 8: return linkText(157);
    default: return QString();
    }
}

}  // namespace

QString composedFormName(const QString& qelIndex, const QString& name)
{
    QString shown = shownName(name, qelIndex);
    if (!qelIndex.isEmpty())
        shown += QStringLiteral(" (") + qelIndex + QLatin1Char(')');
    return shown;
}

LinkInfoDialog::LinkInfoDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_shortcuts(new QComboBox(this)),
      m_forms(new QComboBox(this)),
      m_kinds(new QComboBox(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setObjectName(QStringLiteral("frmLinkInfo"));
    setWindowTitle(linkText(kCaption));
    m_shortcuts->setObjectName(QStringLiteral("cmbShortcut"));
    m_forms->setObjectName(QStringLiteral("cmbForm"));
    m_kinds->setObjectName(QStringLiteral("cmbLinkType"));
    auto* form = new QFormLayout;
    form->addRow(linkText(kShortcutLabel) + QLatin1Char(':'), m_shortcuts);
    form->addRow(linkText(kFormLabel) + QLatin1Char(':'), m_forms);
    form->addRow(linkText(kKindLabel) + QLatin1Char(':'), m_kinds);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttons);
    okButton()->setText(linkText(buttontext::OK));
    cancelButton()->setText(linkText(buttontext::Cancel));
    for (QComboBox* box : {m_shortcuts, m_forms, m_kinds}) {
        box->setMinimumWidth(260);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        connect(box, &QComboBox::currentIndexChanged, box, [box] { box->setToolTip(box->currentText()); });
    }
    // accept() and reject() are virtual, so these connections run the overrides below, which keep
    // m_canceled up to date.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // activated comes only from the user's choice, not from setCurrentIndex(), so filling the
    // lists does not run shortcutChosen().
    connect(m_shortcuts, &QComboBox::activated, this, &LinkInfoDialog::shortcutChosen);
    fillKinds();
}

LinkInfoDialog::~LinkInfoDialog() = default;

QPushButton* LinkInfoDialog::okButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

QPushButton* LinkInfoDialog::cancelButton() const
{
    return m_buttons->button(QDialogButtonBox::Cancel);
}

// A null link leaves no copy: the lists stay without a selection from it, and accept() then acts
// as a cancel.
void LinkInfoDialog::setLinkInfo(const std::shared_ptr<layout::LinkInfo>& info)
{
    m_info = info ? std::static_pointer_cast<layout::LinkInfo>(info->clone()) : nullptr;
    m_canceled = true;
    fill();
}

void LinkInfoDialog::setTarget(const LinkTarget& target)
{
    m_target = target;
    fill();
}

// Offers 1, 2 and 4 by default, 2 and 4 with m_noLists, and 8 alone with m_repOnly, whatever
// m_noLists says. The setters of these flags do not refill the list, so they have to be called
// before setLinkInfo() or setTarget() to show.
void LinkInfoDialog::fillKinds()
{
    m_kinds->clear();
    for (const KindEntry& k : kKinds) {
        if (m_repOnly ? k.value != ReportKind : (k.value == ListKind && m_noLists) || k.value == ReportKind)
            continue;
        m_kinds->addItem(linkText(k.textId), k.value);
    }
}

void LinkInfoDialog::selectKind(int32_t value)
{
    // A value that is not offered falls back to the first entry: with m_noLists, a link of kind 1
    // shows kind 2.
    const int at = m_kinds->findData(value);
    m_kinds->setCurrentIndex(at >= 0 ? at : 0);
}

// Starts over from m_info, so choices made in the lists but not yet accepted are lost when the
// link or the target is set again.
void LinkInfoDialog::fill()
{
    fillKinds();
    m_forms->clear();
    m_shortcuts->clear();
    m_formRows.clear();
    m_shortcutRows.clear();
    if (!m_info)
        return;
    // Done before the target is checked, because the kind can be edited without one.
    selectKind(m_info->number(L::LinkType));
    if (!m_target.valid())
        return;
    // The forms must be read first: readShortcuts() looks up the chosen shortcut's form in
    // m_formRows. If reading the forms throws, the shortcuts are not read; the user gets a message
    // and the dialog stays open with what was filled so far.
    try {
        readForms();
        readShortcuts();
    } catch (const Error& e) {
        QELMsgBox(UIStrings::GetUIString(kNotRead, {Variant(e.description())}), msgstyle::Exclamation);
    }
}

// Lists the forms of the target type and selects the link's present one. A match by index beats
// one by code, which beats one by id, wherever the rows stand; the code counts only when the link
// has no form index.
void LinkInfoDialog::readForms()
{
    m_forms->setEnabled(true);
    m_forms->setCurrentIndex(-1);
    const ds::RowSet rows = rowsOf(*m_target.connection, QStringLiteral("QELForms"),
                                   {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("QELIndex"),
                                    QStringLiteral("DXCode"), QStringLiteral("Name_ENG"), QStringLiteral("Name_LAT"),
                                    QStringLiteral("Name_FIN")},
                                   QStringLiteral("QelID = ") + sqlQuoted(m_target.type), QStringLiteral("Name"));
    const QString formIndex = m_info->text(L::FormIndex);
    const QString formCode = m_info->text(L::FormDXCode);
    const int32_t formId = m_info->number(L::FormID);
    int byIndex = -1, byCode = -1, byId = -1;
    QString last;
    for (const auto& r : rows.rows) {
        // The positions follow the column list given to rowsOf() above, as do the numbers in the
        // caption lookup below; a change to that list must be carried into both.
        const FormRow row{r[0].toLongOr(0), r[2].toText(), r[3].toText()};
        // The form's name in the user's language, not its stored Estonian one.
        const QString name = composedFormName(row.qelIndex, captions::formCaption(UIStrings::UILanguage(), [&r](const QString& c) {
            const int at = c == QLatin1String("Name_ENG") ? 4 : c == QLatin1String("Name_LAT") ? 5
                           : c == QLatin1String("Name_FIN")                                   ? 6
                           : c == QLatin1String("Name")                                       ? 1
                                                                                              : -1;
            return at < 0 || std::size_t(at) >= r.size() ? QString() : r[std::size_t(at)].toText();
        }));
        // The same name twice in a row is listed once.
        if (m_forms->count() > 0 && name == last)
            continue;
        last = name;
        m_forms->addItem(name, int(m_formRows.size()));
        // Rows skipped as repeats are not stored either, so the item data just added is this row's
        // position in m_formRows.
        m_formRows.push_back(row);
        const int at = m_forms->count() - 1;
        if (byIndex < 0 && !formIndex.isEmpty() && row.qelIndex == formIndex)
            byIndex = at;
        else if (byCode < 0 && formIndex.isEmpty() && !formCode.isEmpty() && row.dxCode == formCode)
            byCode = at;
        else if (byId < 0 && formId != 0 && row.id == formId)
            byId = at;
    }
    // With code "F2" and id 7 in the link, rows (7, "F1") and (9, "F2") give byId 0 and byCode 1,
    // so entry 1 is selected. With no match the result is -1, which also undoes the selection Qt
    // makes when the first item is added to an empty list.
    m_forms->setCurrentIndex(byIndex >= 0 ? byIndex : byCode >= 0 ? byCode : byId);
}

// Lists the user's shortcuts to forms of the target type and selects the link's present one.
// COALESCE turns a missing folder into 0 on both sides, since NULL would never match in an IN
// test; a shortcut without a folder is thus found when the user has a rights row without one.
void LinkInfoDialog::readShortcuts()
{
    ds::QELConnect& c = *m_target.connection;
    // The shortcuts in the folders the user has a row of rights in, to forms of the type.
    QString filter = QStringLiteral("COALESCE(IDQELTree, 0) IN (SELECT COALESCE(IDQELTree, 0) FROM QELUTrees WHERE IDQELUser = %1) "
                                    "AND IDQELForms IN (SELECT ID FROM QELForms WHERE QelID = %2)")
                         .arg(c.UserID())
                         .arg(sqlQuoted(m_target.type));
    // Type 8 is ReportKind and 1 is ListKind; as in fillKinds(), m_repOnly goes before m_noLists.
    if (m_repOnly)
        filter += QStringLiteral(" AND Type = 8");
    else if (m_noLists)
        filter += QStringLiteral(" AND Type <> 1");
    const ds::RowSet rows = rowsOf(c, QStringLiteral("QELShortcut"),
                                   {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("IDQELForms"),
                                    QStringLiteral("QELIndex"), QStringLiteral("Type")},
                                   filter, QStringLiteral("Name"));
    // The first entry: no shortcut.
    m_shortcuts->addItem(QStringLiteral(" "), -1);
    const QString scIndex = m_info->text(L::ShortcutIndex);
    const int32_t scId = m_info->number(L::ShortcutID);
    int chosen = -1;
    QString last;
    for (const auto& r : rows.rows) {
        const ShortcutRow row{r[0].toLongOr(0), r[2].toLongOr(0), r[3].toText(), r[4].toLongOr(0)};
        // The kind's text is part of the compared name, so two shortcuts of one name but different
        // kinds with their own suffixes are both listed.
        const QString name = shownName(r[1].toText(), row.qelIndex) + kindSuffix(row.type);
        if (name == last)
            continue;
        last = name;
        m_shortcuts->addItem(name, int(m_shortcutRows.size()));
        m_shortcutRows.push_back(row);
        const bool byIndex = !scIndex.isEmpty() && row.qelIndex == scIndex;
        // An index match replaces an earlier match by id, while an id match counts only as long as
        // nothing has been chosen. The form selected here replaces the one readForms() picked.
        if (byIndex || (chosen < 0 && scId != 0 && row.id == scId)) {
            chosen = m_shortcuts->count() - 1;
            // The shortcut's form is shown in the form list.
            for (std::size_t f = 0; f < m_formRows.size(); ++f)
                if (m_formRows[f].id == row.formId)
                    m_forms->setCurrentIndex(m_forms->findData(int(f)));
        }
    }
    m_shortcuts->setCurrentIndex(chosen >= 0 ? chosen : 0);
}

// Entry 0 is the blank "no shortcut" line and -1 means no entry at all; neither counts as a
// shortcut, nor does an entry whose text is only spaces.
bool LinkInfoDialog::shortcutSelected() const
{
    return m_shortcuts->currentIndex() > 0 && !m_shortcuts->currentText().trimmed().isEmpty();
}

// The blank entry carries -1 and so hands the form and kind lists back to the user. Because of
// that entry, the shortcut at list position 1 has row 0.
void LinkInfoDialog::shortcutChosen(int index)
{
    const int row = index >= 0 ? m_shortcuts->itemData(index).toInt() : -1;
    if (row < 0 || row >= int(m_shortcutRows.size())) {
        m_forms->setEnabled(true);
        m_kinds->setEnabled(true);
        return;
    }
    const ShortcutRow& sc = m_shortcutRows[std::size_t(row)];
    m_forms->setEnabled(false);
    m_kinds->setEnabled(false);
    // A form that is not listed leaves the form list as it was.
    for (std::size_t f = 0; f < m_formRows.size(); ++f)
        if (m_formRows[f].id == sc.formId)
            m_forms->setCurrentIndex(m_forms->findData(int(f)));
    // Set first so that a shortcut whose type is not in the kind list leaves the first kind
    // selected, not the one from before.
    m_kinds->setCurrentIndex(0);
    const int kind = m_kinds->findData(sc.type);
    if (kind >= 0)
        m_kinds->setCurrentIndex(kind);
}

// Writes the shortcut first, then the form, then the kind. The order matters for LinkText: the
// form's part looks at what the shortcut's part left there. Without a link to edit, OK becomes a
// cancel.
void LinkInfoDialog::accept()
{
    if (!m_info) {
        reject();
        return;
    }
    L& info = *m_info;
    const bool withShortcut = shortcutSelected();
    if (withShortcut) {
        // Entries after the blank one carry their row number, so shortcutSelected() has to be
        // checked before this lookup.
        const ShortcutRow& sc = m_shortcutRows[std::size_t(m_shortcuts->currentData().toInt())];
        info.setSlot(L::ShortcutIndex, Variant(sc.qelIndex));
        info.setSlot(L::ShortcutID, Variant(int(sc.id)));
        info.setSlot(L::LinkText, Variant(m_shortcuts->currentText()));
    } else {
        // Cleared, not left alone, so that a shortcut the link had before does not survive the
        // choice of none.
        info.setSlot(L::ShortcutIndex, Variant(QString()));
        info.setSlot(L::ShortcutID, Variant(0));
        info.setSlot(L::LinkText, Variant(QString()));
    }
    // The form and kind lists are read even while disabled, so a chosen shortcut's form and kind,
    // as shown there, are stored along with it.
    const int formRow = m_forms->currentIndex() >= 0 ? m_forms->currentData().toInt() : -1;
    if (formRow >= 0 && formRow < int(m_formRows.size())) {
        const FormRow& f = m_formRows[std::size_t(formRow)];
        info.setSlot(L::FormIndex, Variant(f.qelIndex));
        info.setSlot(L::FormID, Variant(int(f.id)));
        info.setSlot(L::FormDXCode, Variant(f.dxCode));
        // A shortcut's text wins; the form's listed name is used only when no shortcut has
        // supplied one.
        if (info.text(L::LinkText).isEmpty())
            info.setSlot(L::LinkText, Variant(m_forms->currentText()));
    } else {
        info.setSlot(L::FormIndex, Variant(QString()));
        info.setSlot(L::FormID, Variant(0));
        info.setSlot(L::FormDXCode, Variant(QString()));
        // A chosen shortcut keeps its text: the link still leads somewhere.
        if (!withShortcut)
            info.setSlot(L::LinkText, Variant(QString()));
    }
    // ListKind stands in when the kind list has no current entry.
    info.setSlot(L::LinkType, Variant(int(m_kinds->currentIndex() >= 0 ? m_kinds->currentData().toInt() : ListKind)));
    // Set before the base call, which emits accepted() and finished(), so that slots asking
    // canceled() get the new answer.
    m_canceled = false;
    QDialog::accept();
}

void LinkInfoDialog::reject()
{
    m_canceled = true;
    QDialog::reject();
}

}  // namespace qel::design
