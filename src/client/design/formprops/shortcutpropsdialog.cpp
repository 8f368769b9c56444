/*
 * Edits a shortcut: the form it opens, the way it opens it, and the filter, order, report and
 * default data it brings along. The chosen form drives the rest: its object type decides which
 * saved entries are listed, and its mask decides which types are offered. loadObjects has to run
 * before saveShortcut, because until then no form can be selected and saving answers false. The
 * type in force is held in m_type, which both the form and the type box change and which decides
 * whether default data applies.
 */
#include "client/design/formprops/shortcutpropsdialog.h"

#include "platform/error.h"
#include "shared/msgbox.h"
#include "shared/namecaptions.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::design {

namespace {

constexpr int kNewName = 160;         // "(New)"
constexpr int kNotVisible = 2101;     // "(not visible)"
constexpr int kNotStoredText = 2100;  // "The change was not stored: %1"
// Paired by position with kTypeTexts, so both arrays must grow together. The order also counts:
// formChosen takes the first bit the form supports.
const int32_t kTypeBits[] = {1, 2, 4, 8, 32};
const int kTypeTexts[] = {149, 150, 151, 152, 153};

QString scText(int id)
{
    return UIStrings::GetUIString(id);
}

}  // namespace

// Reads rows whose values stand in the order of the fields asked for; callers index them by that
// position. Errors are not caught here but pass to the caller.
ds::RowSet rowsOf(ds::QELConnect& c, const QString& type, const QStringList& fields, const QString& filter,
                  const QString& order)
{
    ds::ReadRequest r;
    r.source = type;
    r.fields = fields;
    r.filter = filter;
    r.order = order;
    return c.readRows(r);
}

// Gives names whose index begins with "QEL" a capital at the start of each dotted part, and all
// others in capitals: "SALES.ORDER" becomes "Sales.Order" in the first case, and "Sales.Order"
// becomes "SALES.ORDER" in the second.
QString shownName(const QString& name, const QString& qelIndex)
{
    if (!qelIndex.startsWith(QLatin1String("QEL"), Qt::CaseInsensitive))
        return name.toUpper();
    QStringList parts = name.split(QLatin1Char('.'));
    for (QString& p : parts)
        p = p.isEmpty() ? p : p.left(1).toUpper() + p.mid(1).toLower();
    return parts.join(QLatin1Char('.'));
}

// Builds the controls without reading the database; the lists stay empty until loadObjects runs.
ShortcutPropsDialog::ShortcutPropsDialog(Request request, QWidget* parent)
    : QDialog(parent),
      m_request(std::move(request)),
      m_shortcutId(m_request.shortcutId),
      m_name(new QLineEdit(this)),
      m_forms(new QComboBox(this)),
      m_dataType(new QComboBox(this)),
      m_types(new QComboBox(this)),
      m_filters(new QComboBox(this)),
      m_orders(new QComboBox(this)),
      m_reports(new QComboBox(this)),
      m_defaultData(new QComboBox(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setObjectName(QStringLiteral("QELSCProp"));
    setWindowTitle(scText(414));
    auto* form = new QFormLayout;
    form->addRow(scText(415) + QLatin1Char(':'), m_name);
    form->addRow(scText(416) + QLatin1Char(':'), m_forms);
    form->addRow(scText(417) + QLatin1Char(':'), m_dataType);
    form->addRow(scText(418) + QLatin1Char(':'), m_types);
    form->addRow(scText(419) + QLatin1Char(':'), m_filters);
    form->addRow(scText(420) + QLatin1Char(':'), m_orders);
    form->addRow(scText(421) + QLatin1Char(':'), m_reports);
    form->addRow(scText(422) + QLatin1Char(':'), m_defaultData);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttons);
    okButton()->setText(scText(12));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(scText(13));
    // The data type follows from the chosen form, so it is shown but cannot be picked.
    m_dataType->setEnabled(false);
    // Wide enough for the names of forms and saved entries.
    for (QComboBox* box : {m_forms, m_dataType, m_types, m_filters, m_orders, m_reports, m_defaultData})
        box->setMinimumWidth(260);
    m_name->setEnabled(m_request.isNew);
    // updateOk does not accept this text as a name, so OK stays off until the user types another
    // one.
    if (m_request.isNew)
        m_name->setText(scText(kNewName));
    for (QComboBox* box : {m_forms, m_types, m_filters, m_orders, m_reports, m_defaultData}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // The tooltip repeats the whole entry for names too long for the box. With the box itself
        // as context, the connection ends when the box is destroyed.
        connect(box, &QComboBox::currentIndexChanged, box, [box] { box->setToolTip(box->currentText()); });
    }
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_name, &QLineEdit::textChanged, this, &ShortcutPropsDialog::updateOk);
    // Sent only when the user picks a form; code that selects one must call formChosen itself, as
    // loadObjects does.
    connect(m_forms, &QComboBox::activated, this, &ShortcutPropsDialog::formChosen);
    // Type 1 takes no default data, so its box is open only for the other types, and never in a
    // locked dialog.
    connect(m_types, &QComboBox::activated, this, [this] {
        m_type = chosen(m_types);
        m_defaultData->setEnabled(m_type != 1 && !m_request.locked);
    });
    updateOk();
}

ShortcutPropsDialog::~ShortcutPropsDialog() = default;

QPushButton* ShortcutPropsDialog::okButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

// The ID kept with the selected entry; 0 when nothing is selected, the same value the blank entry
// carries.
int32_t ShortcutPropsDialog::chosen(const QComboBox* box)
{
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

// Fills the form list, then applies the stored shortcut if there is one. The form must be selected
// before formChosen runs, and the stored references come after it, because formChosen empties and
// refills their boxes. An Error during reading is shown to the user and ends the loading at that
// point.
void ShortcutPropsDialog::loadObjects()
{
    if (!m_request.connection)
        return;
    ds::QELConnect& c = *m_request.connection;
    try {
        const QStringList formColumns{QStringLiteral("ID"),       QStringLiteral("Name"),     QStringLiteral("QelID"),
                                      QStringLiteral("Type"),     QStringLiteral("QELIndex"), QStringLiteral("Name_ENG"),
                                      QStringLiteral("Name_LAT"), QStringLiteral("Name_FIN")};
        const ds::RowSet forms = rowsOf(c, QStringLiteral("QELForms"), formColumns, QString());
        m_formRows.clear();
        for (const auto& r : forms.rows) {
            // Each form by its name in the user's language.
            const QString name = captions::formCaption(UIStrings::UILanguage(), [&](const QString& column) {
                // A column that was not read gives an empty text instead of an index out of range.
                const qsizetype at = formColumns.indexOf(column);
                return at >= 0 && std::size_t(at) < r.size() ? r[std::size_t(at)].toText() : QString();
            });
            m_formRows.push_back({r[0].toLongOr(0), shownName(name, r[4].toText()), r[2].toText(), r[3].toLongOr(0),
                                  r[4].toText().startsWith(QLatin1String("QEL"), Qt::CaseInsensitive)});
        }
        // Sorted here and not in the query, because the names shown depend on the user's language.
        std::sort(m_formRows.begin(), m_formRows.end(),
                  [](const FormRow& a, const FormRow& b) { return QString::localeAwareCompare(a.name, b.name) < 0; });
        m_forms->clear();
        for (const FormRow& f : m_formRows)
            m_forms->addItem(f.name, f.id);
        // Adding the first item selects it, so the selection is cleared; otherwise a new shortcut
        // would start with a form nobody chose.
        m_forms->setCurrentIndex(-1);

        int32_t filter = 0, order = 0, report = 0, indata = 0;
        bool systemShortcut = false;
        if (m_shortcutId != 0) {
            const ds::RowSet sc = rowsOf(c, QStringLiteral("QELShortcut"),
                                         {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("IDQELForms"),
                                          QStringLiteral("IDGRFilter"), QStringLiteral("IDSequence"),
                                          QStringLiteral("IDGRReport"), QStringLiteral("IDIndata"),
                                          QStringLiteral("QELIndex"), QStringLiteral("LCNames")},
                                         QStringLiteral("ID=") + QString::number(m_shortcutId));
            if (sc.rows.empty()) {
                // The row cannot be read; with the ID at 0, saveShortcut will not try to update
                // it.
                m_shortcutId = 0;
            } else {
                const auto& r = sc.rows.front();
                // An existing shortcut's name, which this dialog does not
                // change, reads in the user's language.
                if (!m_request.isNew)
                    m_name->setText(captions::shortcutCaption(UIStrings::UILanguage(), r[0].toText(), r[8].toText()));
                m_type = r[1].toLongOr(1);
                // A form that is not in the list gives index -1, which leaves no form selected and
                // the dependent lists without entries of a type.
                m_forms->setCurrentIndex(m_forms->findData(r[2].toLongOr(0)));
                filter = r[3].toLongOr(0);
                order = r[4].toLongOr(0);
                report = r[5].toLongOr(0);
                indata = r[6].toLongOr(0);
                // A new shortcut that starts from a system one is not itself a system shortcut, so
                // its form, name and type stay open.
                systemShortcut = !m_request.isNew && r[7].toText().startsWith(QLatin1String("QEL"), Qt::CaseInsensitive);
            }
        }
        // May replace m_type by one the form supports, so the test for default data further down
        // must come after this call.
        formChosen();
        // The model's or the shortcut's references, kept also when the user cannot see them.
        fillSaved(m_filters, 0, filter);
        fillSaved(m_orders, 2, order);
        if (m_type != 1)
            fillSaved(m_defaultData, 1, indata);
        fillReports(report);
        if (systemShortcut)
            for (QWidget* w : std::initializer_list<QWidget*>{m_forms, m_name, m_types})
                w->setEnabled(false);
    } catch (const Error& e) {
        QELMsgBox(UIStrings::GetUIString(kNotStoredText, {Variant(e.description())}), msgstyle::Exclamation);
    }
    // Placed after the catch so that the lock also applies when loading broke off halfway.
    setLocked(m_request.locked);
}

// Takes over the type name and mask of the selected form, then rebuilds every list that depends on
// them with nothing preselected. Without a form the name is empty and the mask 0, which leaves
// only the blank entries and no types.
void ShortcutPropsDialog::formChosen()
{
    const int32_t id = chosen(m_forms);
    m_dataType->clear();
    m_typeName.clear();
    m_mask = 0;
    for (const FormRow& f : m_formRows)
        if (f.id == id && m_forms->currentIndex() >= 0) {
            m_typeName = f.type;
            m_mask = f.mask;
        }
    // The caption may be translated, while the item's data keeps the system name.
    if (!m_typeName.isEmpty())
        m_dataType->addItem(m_request.translate ? m_request.translate(m_typeName) : m_typeName, m_typeName);
    // Keeps the current type if the form supports it, else takes the first supported bit. With
    // mask 12 and type 1, 1 & 12 is 0, and the loop stops at 4, the first listed bit in 12. If no
    // listed bit fits, the type stays 1.
    if ((m_type & m_mask) == 0) {
        m_type = 1;
        for (const int32_t bit : kTypeBits)
            if (m_mask & bit) {
                m_type = bit;
                break;
            }
    }
    fillTypes();
    fillSaved(m_filters, 0, 0);
    fillSaved(m_orders, 2, 0);
    fillSaved(m_defaultData, 1, 0);
    m_defaultData->setEnabled(m_type != 1 && !m_request.locked);
    fillReports(0);
    updateOk();
}

// Offers the types whose bits are in the form's mask. When m_type is not among them, nothing is
// selected, and saveShortcut then stores type 1.
void ShortcutPropsDialog::fillTypes()
{
    m_types->clear();
    for (std::size_t i = 0; i < std::size(kTypeBits); ++i)
        if (m_mask & kTypeBits[i])
            m_types->addItem(scText(kTypeTexts[i]), kTypeBits[i]);
    m_types->setCurrentIndex(m_types->findData(m_type));
}

// Lists the GRFilter rows of the form's type with the given FilterType: 0 for filters, 2 for
// orders, 1 for default data. The blank entry with ID 0 comes first and is the selection when
// nothing is to be kept.
void ShortcutPropsDialog::fillSaved(QComboBox* box, int filterType, int32_t keep)
{
    box->clear();
    box->addItem(QString(), 0);
    if (!m_typeName.isEmpty() && m_request.connection) {
        const ds::RowSet rows = rowsOf(*m_request.connection, QStringLiteral("GRFilter"),
                                       {QStringLiteral("Name"), QStringLiteral("ID")},
                                       QStringLiteral("QELType=") + qel::text::SQLQuote(m_typeName)
                                           + QStringLiteral(" AND FilterType=") + QString::number(filterType),
                                       QStringLiteral("Name"));
        for (const auto& r : rows.rows)
            box->addItem(r[0].toText(), r[1].toLongOr(0));
    }
    if (keep == 0)
        return;
    // A reference the read did not return gets an entry of its own. Without it the box would stay
    // on the blank entry, and saving would overwrite the stored ID with 0.
    if (box->findData(keep) < 0)
        box->addItem(scText(kNotVisible), keep);
    box->setCurrentIndex(box->findData(keep));
}

// Works like fillSaved for the reports of the form's type, with the description in brackets after
// the name where there is one, as in "SALES (Monthly list)".
void ShortcutPropsDialog::fillReports(int32_t keep)
{
    m_reports->clear();
    m_reports->addItem(QString(), 0);
    if (!m_typeName.isEmpty() && m_request.connection) {
        const ds::RowSet rows = rowsOf(*m_request.connection, QStringLiteral("GRReport"),
                                       {QStringLiteral("Name"), QStringLiteral("ID"), QStringLiteral("Description"),
                                        QStringLiteral("QELIndex")},
                                       QStringLiteral("QELType=") + qel::text::SQLQuote(m_typeName), QStringLiteral("Name"));
        for (const auto& r : rows.rows) {
            QString name = shownName(r[0].toText(), r[3].toText());
            const QString description = r[2].toText().trimmed();
            if (!description.isEmpty())
                name += QStringLiteral(" (") + description + QLatin1Char(')');
            m_reports->addItem(name, r[1].toLongOr(0));
        }
    }
    if (keep == 0)
        return;
    // As with saved entries, a report the user cannot see keeps its ID through a save.
    if (m_reports->findData(keep) < 0)
        m_reports->addItem(scText(kNotVisible), keep);
    m_reports->setCurrentIndex(m_reports->findData(keep));
}

// OK needs an unlocked dialog and a name that is neither empty nor the initial text of a new
// shortcut.
void ShortcutPropsDialog::updateOk()
{
    const QString name = m_name->text();
    okButton()->setEnabled(!m_request.locked && !name.isEmpty() && name != scText(kNewName));
}

// Only ever switches controls off; passing false does not open them again, it just brings the OK
// button up to date.
void ShortcutPropsDialog::setLocked(bool on)
{
    if (on)
        for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_forms, m_types, m_filters, m_orders, m_reports, m_defaultData})
            w->setEnabled(false);
    updateOk();
}

// Answers true only when the row was written. A missing connection, a lock or no chosen form gives
// false without a message, while an Error from the server is shown first.
bool ShortcutPropsDialog::saveShortcut()
{
    if (!m_request.connection || m_request.locked || chosen(m_forms) == 0 || m_forms->currentIndex() < 0)
        return false;
    // An existing shortcut that was not found while loading has no row to update.
    if (!m_request.isNew && m_shortcutId == 0)
        return false;
    // Values are matched to fields by position, so both lists must be extended together and in the
    // same order, also for the two fields added below for a new row.
    QStringList fields{QStringLiteral("Type"), QStringLiteral("IDQELForms"), QStringLiteral("IDGRFilter"),
                       QStringLiteral("IDSequence"), QStringLiteral("IDGRReport"), QStringLiteral("IDIndata")};
    // A blank choice is stored as 0. Default data is written as 0 for type 1, even if an entry is
    // still selected in its disabled box.
    std::vector<Variant> values{Variant(m_types->currentIndex() < 0 ? 1 : chosen(m_types)), Variant(chosen(m_forms)),
                                Variant(chosen(m_filters)), Variant(chosen(m_orders)), Variant(chosen(m_reports)),
                                Variant(m_type != 1 ? chosen(m_defaultData) : 0)};
    try {
        if (m_request.isNew) {
            // Only a new shortcut takes the name typed; an existing one keeps its stored names.
            fields << QStringLiteral("Name") << QStringLiteral("IDQELTree");
            values.emplace_back(m_name->text());
            values.emplace_back(m_request.folderId);
            // The ID is taken over only once the insert has succeeded; a refused insert leaves the
            // old value.
            m_shortcutId = m_request.connection->insertRow(QStringLiteral("QELShortcut"), fields, values);
        } else {
            m_request.connection->updateRow(QStringLiteral("QELShortcut"), m_shortcutId, fields, values);
        }
        return true;
    } catch (const Error& e) {
        QELMsgBox(UIStrings::GetUIString(kNotStoredText, {Variant(e.description())}), msgstyle::Exclamation);
        return false;
    }
}

}  // namespace qel::design
