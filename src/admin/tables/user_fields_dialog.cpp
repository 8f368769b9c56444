/*
 * Edits the user fields and links of one table on a working copy, so that Cancel can simply drop
 * everything. The edits go into m_descriptor for the columns and into m_pending for their options,
 * and fillList rebuilds the rows from both after each of them. The second cell of a row holds the
 * column name and is the key back into the descriptor; the order of the rows is itself data. OK
 * runs accept_, which first applies the structure with its options and then saves the order, and
 * closes only when both succeed.
 */
#include "admin/tables/user_fields_dialog.h"

#include "components/dataserver/core/user_columns.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_page.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "admin/tables/field_summary.h"
#include "components/dataserver/core/field_types.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/commands.h"
#include "shared/inputbox.h"
#include "shared/msgbox.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qel::admin {

namespace ufd = ds::userfields;

namespace {

constexpr int kMsgExclamation = 48;
constexpr int kMsgYesNo = 36;
// These are numbers of texts for adminText, not values with a meaning of their own.
constexpr int kAdd = 436;
constexpr int kAddLink = 437;
constexpr int kEdit = 438;
constexpr int kDelete = 439;
constexpr int kDbName = 442;
constexpr int kDeleteQuestion = 457;
// Serves both as the mark of an indexed column in the list and as the choice in the form, where
// the answer is compared with this same text.
constexpr int kYesText = 1;

// Packs the texts as an array; askForm recognises the lists of a form by that kind.
Variant choices(const QStringList& texts)
{
    std::vector<Variant> items;
    for (const QString& t : texts)
        items.push_back(Variant(t));
    return Variant(VariantArray::fromList(std::move(items)));
}

// One entry of an editor's form: its label, value or choices, the value shown first.
void entry(const ds::ParamsPtr& form, const QString& key, int label, const Variant& value, const QString& shown,
           bool readOnly = false, bool selectOnly = false)
{
    // The item itself is set first, then the attributes that belong to it.
    form->setItem(key, value);
    form->setItem(key, QStringLiteral("Label"), Variant(adminText(label)));
    // The label comes from adminText and is already in the user's language.
    form->setItem(key, QStringLiteral("Translate"), Variant(false));
    // Null and empty differ here: a null text leaves the default unset, while an empty one is set
    // as the default.
    if (!shown.isNull())
        form->setItem(key, QStringLiteral("DefaultValue"), Variant(shown));
    if (readOnly)
        form->setItem(key, QStringLiteral("ReadOnly"), Variant(true));
    if (selectOnly)
        form->setItem(key, QStringLiteral("SelectOnly"), Variant(true));
}

// Only the ASCII letters pass, so accented ones are refused. An empty name would match, but
// askForm turns it away before it gets here.
bool validName(const QString& name)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_]*$"));
    return valid.match(name).hasMatch();
}

}  // namespace

UserFieldsDialog::UserFieldsDialog(AdminDatabase& db, const QString& table, QWidget* parent)
    : QDialog(parent), m_db(db), m_table(table)
{
    setObjectName(QStringLiteral("frmUserFields"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvwUserFields"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(4);
    // Lets eventFilter see Ctrl+Up and Ctrl+Down before the list uses them.
    m_list->installEventFilter(this);
    auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are automatic defaults otherwise, and Enter in the list would
        // press one of them.
        b->setAutoDefault(false);
        return b;
    };
    m_add = button("cmdAdd");
    m_addLink = button("cmdAddLink");
    m_edit = button("cmdEdit");
    m_delete = button("cmdDelete");
    m_ok = button("cmdOK");
    m_close = button("cmdClose");
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_addLink, m_edit, m_delete})
        side->addWidget(b);
    side->addStretch(1);
    side->addWidget(m_ok);
    side->addWidget(m_close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(side);
    resize(720, 360);
    connect(m_add, &QPushButton::clicked, this, [this] { editField(true); });
    connect(m_addLink, &QPushButton::clicked, this, [this] { editLink(true); });
    // One button serves both kinds of row; the column name tells which form to open. The focus
    // then returns to the list so that work can go on by keyboard.
    connect(m_edit, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem* row = m_list->currentItem();
        if (!row)
            return;
        if (ufd::isLinkColumn(row->text(1)))
            editLink(false);
        else
            editField(false);
        m_list->setFocus();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteSelected(); });
    // Goes through accept_ and not straight to QDialog::accept, because a save that fails has to
    // keep the dialog open.
    connect(m_ok, &QPushButton::clicked, this, [this] { accept_(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    setCaptions();

    // A table the server does not describe leaves the dialog unloaded.
    try {
        const ds::ServerPtr server = m_db.server();
        if (!server)
            return;
        m_descriptor = server->TableDescriptor(m_table);
        const ds::ParamsPtr entry = server->ObjectTypes()->child(m_table);
        // Has to be known before fillList, since the option names it looks up depend on it.
        m_document = entry && entry->flag(QStringLiteral("isDocument"), false);
        fillList();
        // Set only when the description and the list are both complete.
        m_loaded = true;
    } catch (const Error&) {
        m_loaded = false;
    }
    // With limited access the fields can be looked at but not changed; fillList applies the same
    // rule to Edit and Delete.
    const bool mayChange = !m_db.limitedAccess();
    m_add->setEnabled(mayChange);
    m_addLink->setEnabled(mayChange);
}

void UserFieldsDialog::setCaptions()
{
    m_list->setHeaderLabels({adminText(admintext::FieldName), adminText(kDbName), adminText(admintext::FieldType),
                             adminText(admintext::FieldIndex)});
    m_add->setText(adminText(kAdd));
    m_addLink->setText(adminText(kAddLink));
    m_edit->setText(adminText(kEdit));
    m_delete->setText(adminText(kDelete));
    m_ok->setText(adminText(admintext::OK));
    m_close->setText(adminText(admintext::Cancel));
    // The columns' shares of the list, each at least as wide as its header.
    const int widths[] = {720 * 10 / 44, 720 * 10 / 44, 720 / 6};
    // 720 is the dialog's opening width, which gives 720 * 10 / 44 = 163 for the first two columns
    // and 720 / 6 = 120 for the third. The last column gets no width, as a tree stretches its last
    // section by default.
    for (int c = 0; c < 3; ++c)
        m_list->setColumnWidth(c, std::max(widths[c], m_list->header()->sectionSizeHint(c)));
}

// Shows the text of the type's group, so several codes can share one text. An unknown code, or one
// whose group is 0, shows as database specific.
QString UserFieldsDialog::typeText(int code)
{
    const ds::FieldTypeCode* t = ds::fieldTypeOf(code);
    const ds::FieldTypeCode* group = t && t->group != 0 ? ds::fieldTypeOf(t->group) : nullptr;
    return adminText(group ? group->textId : admintext::DatabaseSpecific);
}

// Searches only the types the editor offers. 0 means no match, which is also the answer for the
// database specific text unless an offered type bears it.
int UserFieldsDialog::typeCode(const QString& text)
{
    for (int code : ds::editorTypeCodes())
        if (text.compare(adminText(ds::fieldTypeOf(code)->textId), Qt::CaseInsensitive) == 0)
            return code;
    return 0;
}

// Reads the value for all users (user 0), and answers the fallback when there is no connection. It
// sees only what is stored; edits not yet applied come from pendingFor.
QString UserFieldsDialog::readOption(const QString& category, const QString& name, const QString& fallback) const
{
    const auto c = m_db.connection();
    if (!c)
        return fallback;
    return c->ReadOption(0, category, name, Variant(fallback)).toText();
}

// The pointer leads into m_pending and is good only until the next record, which may move the
// elements.
const ufd::OptionChange* UserFieldsDialog::pendingFor(const QString& optionName) const
{
    for (const ufd::OptionChange& o : m_pending)
        if (o.name.compare(optionName, Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

// Keeps one change for each option name, the latest. Editing a caption twice leaves the second
// text, and deleting the field afterwards leaves only the removal.
void UserFieldsDialog::record(const ufd::OptionChange& change)
{
    for (ufd::OptionChange& o : m_pending)
        if (o.name.compare(change.name, Qt::CaseInsensitive) == 0) {
            o = change;
            return;
        }
    m_pending.push_back(change);
}

// Builds the rows in two passes: first the fields named in the order, then the listable rest as
// the descriptor has them. With the order "B;X" and the fields A, B and C, the unknown X is passed
// over and the rows are B, A, C. Without an order given, the stored one is read.
void UserFieldsDialog::fillList(const QString& orderGiven)
{
    m_list->clear();
    QString order = orderGiven;
    if (order.isEmpty()) {
        const auto c = m_db.connection();
        if (c) {
            // A quote in the table name is doubled so that it stays inside the SQL text: O'Neil
            // becomes 'O''Neil'. The name is copied first because replace changes the string it is
            // called on.
            const ds::RowSet r = c->readSql(QStringLiteral("SELECT OptValue FROM QELMOption WHERE Category = 'UF_Order' AND Name = ")
                                            + QLatin1Char('\'') + QString(m_table).replace(QLatin1Char('\''), QStringLiteral("''"))
                                            + QLatin1Char('\''));
            // Without a stored row the order stays empty and the second pass lists everything.
            if (!r.rows.empty())
                order = r.rows[0][0].toText().trimmed();
        }
    }
    auto addRow = [&](const ufd::FieldDescriptor& f) {
        QStringList cells;
        const bool link = ufd::isLinkColumn(f.name);
        const QString optionName = ufd::optionName(m_table, f.name, link, m_document);
        // An edit that is not yet applied exists only here, so its value has to win over the
        // stored option; otherwise a changed caption would seem lost until OK.
        const ufd::OptionChange* p = pendingFor(optionName);
        if (!link) {
            QString caption = tables::fieldCaption(m_table, f.name, [this](const QString& cat, const QString& n, const QString& fb) {
                return readOption(cat, n, fb);
            });
            if (p && !p->value.isEmpty())
                caption = p->value;
            QString type = typeText(f.typeCode);
            // A size of 0 stands for the longest text allowed, and that number is shown in its
            // place.
            if (ds::fieldTypeHasSize(f.typeCode))
                type += QStringLiteral(" (%1)").arg(f.size == 0 ? ds::kUserTextMax : f.size);
            cells = {caption, f.name, type};
        } else {
            QString target = tables::linkTarget(m_table, f.name, m_document, [this](const QString& cat, const QString& n, const QString& fb) {
                return readOption(cat, n, fb);
            });
            if (p && !p->value.isEmpty())
                target = p->value;
            const ds::ServerPtr server = m_db.server();
            // The arrow and its blank are three characters, which editLink and deleteSelected cut
            // off again with mid(3). A different prefix has to be changed in all three places.
            cells = {ds::usercolumns::shortName(f.name), f.name,
                     QStringLiteral("-> ") + (server && !target.isEmpty() ? tables::shownName(*server, target) : target)};
        }
        cells << (f.indexKind == 1 ? adminText(kYesText) : QString());
        auto* item = new QTreeWidgetItem(m_list, cells);
        // The whole text of every cell where its column cuts it.
        for (int c = 0; c < cells.size(); ++c)
            item->setToolTip(c, cells[c]);
    };
    const QStringList named = order.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList shown;
    for (const QString& n : named) {
        const ufd::FieldDescriptor* f = m_descriptor.field(n.trimmed());
        // A name that occurs twice in the order, in whatever case, makes one row.
        if (f && tables::listable(*f) && !shown.contains(f->name, Qt::CaseInsensitive)) {
            addRow(*f);
            shown << f->name;
        }
    }
    for (const ufd::FieldDescriptor& f : m_descriptor.fields)
        if (tables::listable(f) && !shown.contains(f.name, Qt::CaseInsensitive)) {
            // A field dropped and added again under its name is listed once.
            addRow(f);
            shown << f.name;
        }
    const bool rows = m_list->topLevelItemCount() > 0;
    // The first row becomes current after every refill, so Edit and Delete have a row to work on
    // whenever there is one.
    if (rows)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_edit->setEnabled(rows && !m_db.limitedAccess());
    m_delete->setEnabled(rows && !m_db.limitedAccess());
    // OK stays off until a field, a link or the order has changed.
    m_ok->setEnabled(m_changed || m_orderChanged);
}

// Joins the column names from top to bottom, for example "A;B;C". This is the form fillList splits
// again, and fields and links stand in it together.
QString UserFieldsDialog::fieldOrder() const
{
    QStringList names;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        names << m_list->topLevelItem(i)->text(1);
    return names.join(QLatin1Char(';'));
}

void UserFieldsDialog::moveRow(int delta)
{
    QTreeWidgetItem* row = m_list->currentItem();
    if (!row)
        return;
    const int at = m_list->indexOfTopLevelItem(row);
    const int to = at + delta;
    // The first row cannot go up (0 - 1 = -1) nor the last one down; the key then changes nothing,
    // and the order does not count as changed.
    if (to < 0 || to >= m_list->topLevelItemCount())
        return;
    QTreeWidgetItem* other = m_list->topLevelItem(to);
    for (int c = 0; c < m_list->columnCount(); ++c) {
        const QString t = row->text(c);
        row->setText(c, other->text(c));
        other->setText(c, t);
    }
    // Also tells editField and editLink to refill by the order on the screen, since the stored one
    // does not know of the move yet.
    m_orderChanged = true;
    m_ok->setEnabled(true);
}

bool UserFieldsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Control has to be the only modifier; with Shift added, the key goes on to the list.
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            moveRow(key->key() == Qt::Key_Up ? -1 : 1);
            // Swallowed, so the list does not act on the same key as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Nothing is removed from the database here: the column is marked and a removal of its option
// recorded, and both wait for OK.
void UserFieldsDialog::deleteSelected()
{
    QTreeWidgetItem* row = m_list->currentItem();
    if (!row)
        return;
    const QString question = adminText(kDeleteQuestion) + QStringLiteral(" '") + row->text(0) + QStringLiteral("'?");
    if (ask(question, kMsgYesNo) == answer::Yes) {
        const QString name = row->text(1);
        // The field stays in the descriptor with its mark, which is how the server learns that the
        // column is to go.
        if (ufd::FieldDescriptor* f = m_descriptor.field(name))
            f->dropped = true;
        const bool link = ufd::isLinkColumn(name);
        ufd::OptionChange change;
        change.category = link ? QStringLiteral("UserLinks") : QStringLiteral("UserFields");
        change.name = ufd::optionName(m_table, name, link, m_document);
        change.value = link ? row->text(2).mid(3) : row->text(0);
        change.remove = true;
        // Takes the place of an earlier edit of the same option, so a changed caption is not
        // written for a deleted field.
        record(change);
        m_changed = true;
    }
    fillList();
}

// Each choice carries both names, such as "Customers [Contact]": the first part is for the user,
// and editLink takes the internal name out of the brackets. System tables and queries are left
// out, as in the list of the tables page. Errors are left to the caller.
QStringList UserFieldsDialog::tableChoices() const
{
    QStringList out;
    const ds::ServerPtr server = m_db.server();
    if (!server)
        return out;
    const ds::ParamsPtr types = server->ObjectTypes();
    for (const ds::ParamsPtr& t : types->items()) {
        if (t->flag(QStringLiteral("SystemTable"), false) || t->flag(QStringLiteral("IsQuery"), false))
            continue;
        out << tables::shownName(*server, t->Name()) + QStringLiteral(" [") + t->Name() + QLatin1Char(']');
    }
    return out;
}

// The two questions that the field form and the link form have in common. Both are lists to choose
// from without free typing, and the callers compare the answers with the same texts used here.
void UserFieldsDialog::indexAndNewByOld(const ds::ParamsPtr& form, const ufd::FieldDescriptor* old, bool newByOld)
{
    entry(form, QStringLiteral("Index"), admintext::FieldIndex, choices({QString(), adminText(kYesText)}),
          old && old->indexKind == 1 ? adminText(kYesText) : QString(), false, true);
    entry(form, QStringLiteral("NewByOld"), admintext::NewByOld,
          choices({adminText(admintext::CopyField), adminText(admintext::DontCopyField)}),
          adminText(newByOld ? admintext::CopyField : admintext::DontCopyField), false, true);
}

// Shows the form until it is answered or given up. For a new column, the name comes back trimmed;
// for an existing one, it is left as the caller set it. An empty name or an unknown type ends the
// form as a cancel does, without a message.
bool UserFieldsDialog::askForm(const ds::ParamsPtr& form, bool isNew, bool needsType, QString& name)
{
    // The box answers a list with the entry chosen: the lists are kept to show the form again.
    std::vector<std::pair<QString, Variant>> lists;
    for (const ds::ParamsPtr& item : form->items())
        if (item->Value().kind() == Variant::Kind::Array)
            lists.emplace_back(item->Name(), item->Value());
    // A new name with other characters than letters, digits and "_" is told and the form comes back as typed.
    for (;;) {
        if (!inputBox()(form, adminText(isNew ? admintext::AddNewField : admintext::EditField)))
            return false;
        // The name of an existing column is read-only in the form, so there is nothing to check.
        if (!isNew)
            return true;
        name = form->text(QStringLiteral("Field")).trimmed();
        if (name.isEmpty() || (needsType && typeCode(form->text(QStringLiteral("Type"))) == 0))
            return false;
        if (validName(name))
            return true;
        ask(adminText(admintext::FieldNameNotAlphanumeric), kMsgExclamation);
        for (const auto& [key, entries] : lists) {
            // The answer has to be read before the list is put back: until the next line, the item
            // holds the chosen text, and afterwards the whole list.
            form->setItem(key, QStringLiteral("DefaultValue"), Variant(form->text(key)));
            form->setItem(key, entries);
        }
    }
}

// Serves both adding and changing. The form starts from the descriptor and the list row, and its
// answers go to the descriptor and, for caption and copying, to a pending option.
void UserFieldsDialog::editField(bool isNew)
{
    QTreeWidgetItem* row = m_list->currentItem();
    if (!isNew && !row)
        return;
    const QString existing = isNew ? QString() : row->text(1);
    const ufd::FieldDescriptor* old = isNew ? nullptr : m_descriptor.field(existing);
    const QString optionName = ufd::optionName(m_table, existing, false, m_document);
    const ufd::OptionChange* p = isNew ? nullptr : pendingFor(optionName);
    // A new field starts with copying on. Otherwise an edit not yet applied comes before the
    // stored option, and an option never stored counts as "True".
    const bool newByOld = isNew ? true
                          : p   ? p->newByOld
                                : Variant(readOption(QStringLiteral("UserFields"), optionName + QStringLiteral("#NewByOld"),
                                                     QStringLiteral("True")))
                                      .isTrue();
    QStringList types;
    for (int code : ds::editorTypeCodes())
        types << adminText(ds::fieldTypeOf(code)->textId);
    ds::ParamsPtr form = ds::IQELParamsImpl::create();
    entry(form, QStringLiteral("Field"), admintext::DatabaseField, Variant(existing), existing, !isNew);
    entry(form, QStringLiteral("Caption"), admintext::FieldName, Variant(isNew ? QString() : row->text(0)),
          isNew ? QString() : row->text(0));
    entry(form, QStringLiteral("Type"), admintext::FieldType, choices(types),
          old ? typeText(old->typeCode) : adminText(ds::fieldTypeOf(10)->textId), false, true);
    // Size 0 is shown as the longest length, so the user sees a real number to change.
    entry(form, QStringLiteral("Length"), admintext::FieldLength,
          Variant(old ? QString::number(old->size == 0 ? ds::kUserTextMax : old->size) : QString::number(ds::kUserTextMax)),
          QString());
    indexAndNewByOld(form, old, newByOld);
    QString name = existing;
    if (!askForm(form, isNew, true, name))
        return;
    ufd::FieldDescriptor* f = nullptr;
    if (isNew) {
        // The typed name is not yet the column name. It is converted first, because the search for
        // an existing column has to use the final form.
        name = ds::usercolumns::columnName(ds::usercolumns::Kind::Field, name);
        if (ufd::FieldDescriptor* same = m_descriptor.field(name)) {
            // Only a column still in use blocks the name; one marked as dropped leaves it free.
            if (!same->dropped) {
                ask(adminText(admintext::FieldExists), kMsgExclamation);
                return;
            }
            same->dropped = false;
        }
        f = &m_descriptor.append(name);
    } else {
        f = m_descriptor.field(existing);
        if (!f)
            return;
    }
    f->typeCode = typeCode(form->text(QStringLiteral("Type")));
    if (f->typeCode == 0 && old)
        f->typeCode = old->typeCode;   // a type shown as "database specific" stays
    // Only this type takes its length from the form. An empty, non-numeric, negative or too large
    // entry becomes the longest length; 50 stays 50 if the limit allows it.
    if (f->typeCode == 10) {
        const int length = form->text(QStringLiteral("Length")).trimmed().toInt();
        f->size = length <= 0 || length > ds::kUserTextMax ? ds::kUserTextMax : length;
    }
    f->indexKind = form->text(QStringLiteral("Index")).compare(adminText(kYesText), Qt::CaseInsensitive) == 0 ? 1 : 0;
    ufd::OptionChange change;
    change.category = QStringLiteral("UserFields");
    change.name = ufd::optionName(m_table, f->name, false, m_document);
    change.value = form->text(QStringLiteral("Caption"));
    // An emptied caption falls back to the short form of the column name, so the field is never
    // recorded without one.
    if (change.value.isEmpty())
        change.value = ds::usercolumns::shortName(f->name);
    change.newByOld = form->text(QStringLiteral("NewByOld")) == adminText(admintext::CopyField);
    record(change);
    m_changed = true;
    // Rows moved but not saved keep their places this way; a new field, not named in that order,
    // comes at the end.
    fillList(m_orderChanged ? fieldOrder() : QString());
}

// Works like editField, but asks for a target table in place of caption, type and length.
void UserFieldsDialog::editLink(bool isNew)
{
    QTreeWidgetItem* row = m_list->currentItem();
    if (!isNew && !row)
        return;
    const QString existing = isNew ? QString() : row->text(1);
    const ufd::FieldDescriptor* old = isNew ? nullptr : m_descriptor.field(existing);
    QStringList tablesList;
    QString current;
    try {
        tablesList = tableChoices();
        if (!isNew) {
            // The row shows the target by its display name behind the arrow, so the matching
            // choice is found by the part before the bracket.
            const QString shownTarget = row->text(2).mid(3);
            for (const QString& t : tablesList)
                if (t.section(QStringLiteral(" ["), 0, 0).compare(shownTarget, Qt::CaseInsensitive) == 0)
                    current = t;
            // The target may be a table that tableChoices leaves out. It is added to the list, so
            // that opening and confirming the form does not turn the link to another table.
            if (current.isEmpty() && !shownTarget.isEmpty()) {
                QString internal = m_db.server()->TranslateText(shownTarget, 1, 2);
                if (internal.trimmed().isEmpty())
                    internal = shownTarget;
                current = shownTarget + QStringLiteral(" [") + internal + QLatin1Char(']');
                tablesList << current;
            }
        }
    } catch (const Error&) {
        return;
    }
    if (current.isEmpty() && !tablesList.isEmpty())
        current = tablesList.first();
    const QString optionName = ufd::optionName(m_table, existing, true, m_document);
    const ufd::OptionChange* p = isNew ? nullptr : pendingFor(optionName);
    const bool newByOld = isNew ? true
                          : p   ? p->newByOld
                                : Variant(readOption(QStringLiteral("UserLinks"), optionName + QStringLiteral("#NewByOld"),
                                                     QStringLiteral("True")))
                                      .isTrue();
    ds::ParamsPtr form = ds::IQELParamsImpl::create();
    entry(form, QStringLiteral("Field"), admintext::DatabaseField, Variant(existing), existing, !isNew);
    entry(form, QStringLiteral("Target"), admintext::LinkedTable, choices(tablesList), current, false, true);
    indexAndNewByOld(form, old, newByOld);
    QString name = existing;
    if (!askForm(form, isNew, false, name))
        return;
    QString target = form->text(QStringLiteral("Target"));
    // "Customers [Contact]" becomes "Contact]" after the bracket and "Contact" without its last
    // character. A text without a bracket is taken as it is.
    if (const qsizetype open = target.indexOf(QLatin1Char('[')); open >= 0)
        target = target.mid(open + 1).chopped(1);
    // A link's target is an object type of the database.
    const ds::ServerPtr server = m_db.server();
    if (!server || !server->ObjectTypes()->child(target))
        return;
    ufd::FieldDescriptor* f = nullptr;
    if (isNew) {
        name = ds::usercolumns::columnName(ds::usercolumns::Kind::Link, name);
        if (m_descriptor.exists(name)) {
            ask(adminText(admintext::FieldExists), kMsgExclamation);
            return;
        }
        f = &m_descriptor.append(name);
        // A link form has no question for the type, so every new link column gets this code.
        f->typeCode = 4;
    } else {
        f = m_descriptor.field(existing);
        if (!f)
            return;
    }
    f->indexKind = form->text(QStringLiteral("Index")).compare(adminText(kYesText), Qt::CaseInsensitive) == 0 ? 1 : 0;
    ufd::OptionChange change;
    change.category = QStringLiteral("UserLinks");
    change.name = ufd::optionName(m_table, f->name, true, m_document);
    // The internal name is recorded; fillList turns it into the display name for the row.
    change.value = target;
    change.newByOld = form->text(QStringLiteral("NewByOld")) == adminText(admintext::CopyField);
    record(change);
    m_changed = true;
    fillList(m_orderChanged ? fieldOrder() : QString());
}

// Returns false when the user declines or the server fails. The edits are then still in the
// dialog, which stays open for another try.
bool UserFieldsDialog::applyChanges()
{
    const ds::ServerPtr server = m_db.server();
    if (!server)
        return false;
    try {
        // A type change of a column holding values is asked first.
        const ufd::TableDescriptor now = server->TableDescriptor(m_table);
        for (const ufd::FieldDescriptor& f : m_descriptor.fields) {
            const ufd::FieldDescriptor* was = now.field(f.name);
            // Compares with a fresh description from the server. Dropped and new columns, and
            // those whose type and size are both unchanged, need no question; a change of size
            // alone, say 50 to 80, does.
            if (!was || f.dropped || f.isNew || (was->typeCode == f.typeCode && was->size == f.size))
                continue;
            // Asked only when rows hold values in the column. One answer other than Yes stops the
            // whole save, as nothing has been applied yet.
            if (server->RowsHolding(m_table, f.name) > 0
                && ask(adminText(admintext::FieldTypeChangeAsk, {f.name}), kMsgYesNo) != answer::Yes)
                return false;
        }
        // Columns and their options go to the server in one call.
        server->ApplyTableDescriptor(m_descriptor, m_pending);
    } catch (const Error& e) {
        ask(adminText(admintext::CannotModifyStructure) + QStringLiteral(": ") + e.description(), kMsgExclamation);
        return false;
    }
    // Every page reads the changed structure again.
    QELCommands::instance().Execute(adminevent::OpenDatabase);
    return true;
}

// Each table has one option row for its order, with the table name as its key. It is looked up
// first: a missing row is inserted, an existing one updated by its ID.
bool UserFieldsDialog::saveFieldOrder()
{
    const auto c = m_db.connection();
    if (!c)
        return false;
    try {
        const QString order = fieldOrder();
        const ds::RowSet r = c->readSql(QStringLiteral("SELECT ID FROM QELMOption WHERE Category = 'UF_Order' AND Name = '")
                                        + QString(m_table).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''));
        if (r.rows.empty())
            c->insertRow(QStringLiteral("QELMOption"),
                         {QStringLiteral("Category"), QStringLiteral("Name"), QStringLiteral("OptValue")},
                         {Variant(QStringLiteral("UF_Order")), Variant(m_table), Variant(order)});
        else
            c->updateRow(QStringLiteral("QELMOption"), int32_t(r.rows[0][0].toLongOr(0)), {QStringLiteral("OptValue")},
                         {Variant(order)});
        return true;
    } catch (const Error&) {
        return false;
    }
}

// The structure goes first and the order second; the dialog closes only after both.
bool UserFieldsDialog::accept_()
{
    if (m_changed && !applyChanges())
        return false;
    // Cleared before the order is saved: if that fails and the user presses OK again, the
    // structure already made is not applied a second time.
    m_changed = false;
    if (!saveFieldOrder())
        return false;
    accept();
    return true;
}

// One function for the whole program, returned by reference so that it can be replaced; a
// replacement stays in force for every dialog opened afterwards.
UserFieldsDialog::InputBox& UserFieldsDialog::inputBox()
{
    static InputBox box = [](const ds::ParamsPtr& form, const QString& title) { return showInputBox(form, 1, title); };
    return box;
}

}  // namespace qel::admin
