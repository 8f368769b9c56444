/*
 * Shows and edits a two-column tree of properties, held as text values that do not depend on the
 * locale. The model owns the tree and hands out indexes that point straight at its items, the
 * delegate turns stored text into an editor and back, and the sheet adds, finds and changes rows
 * by key. A user's edit goes from the editor through the delegate and the model's setData to
 * PropSheet::change, which can refuse it. The owner's setters write to the item directly and skip
 * that check. Keys are matched without regard to case and must be unique, because the delegate
 * finds its item again by key.
 */
#include "shared/propsheet.h"

#include "shared/datetyping.h"
#include "shared/keys.h"
#include "shared/uidesktop.h"

#include <QtCore/QAbstractItemModel>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QKeySequenceEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyledItemDelegate>

namespace qel {

namespace propvalue {

// Surrounding blanks are ignored, so " yes " gives true. Empty or unknown text gives nullopt
// rather than false, which lets displayText show such a value as it is.
std::optional<bool> truth(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* yes : {"True", "-1", "1", "Yes"})
        if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    for (const char* no : {"False", "0", "No"})
        if (t.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
            return false;
    return std::nullopt;
}

// The prefix picks the parser: "&H" is read as hexadecimal, "#" as red-green-blue digits, and the
// rest as decimal. "&HFF", "#ff0000" and "255" all give 255, which is pure red because red is the
// lowest byte.
std::optional<uint32_t> colour(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // Parsed in 64 bits so that a negative number or one above the 32-bit range is still seen by
    // the range check below instead of wrapping into a valid colour.
    qlonglong n = 0;
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        n = t.mid(2).toLongLong(&ok, 16);
    } else if (t.startsWith(QLatin1Char('#'))) {
        const QColor c = QColor::fromString(t);
        // QColor also reads shorter and longer "#" forms, so the length check keeps to exactly "#"
        // and six digits.
        if (t.size() != 7 || !c.isValid())
            return std::nullopt;
        // The bytes are put together in reverse of the written order: "#ff8000" has red 255, green
        // 128 and blue 0, which gives 255 + 128 * 256 = 33023.
        return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
    } else {
        n = t.toLongLong(&ok);
    }
    // A number that fits 32 bits is still refused when colorFromOle has no colour for it, so a
    // result from the numeric forms can be turned into a QColor.
    if (!ok || n < 0 || n > qlonglong(UINT32_MAX) || !colorFromOle(uint32_t(n)))
        return std::nullopt;
    return uint32_t(n);
}

// Key code 0 means no hot key and gives the empty text whatever the shift bits are; 65 with 2
// gives "65,2".
QString hotKey(int16_t keyCode, int16_t shiftBits)
{
    return keyCode == 0 ? QString() : QStringLiteral("%1,%2").arg(keyCode).arg(shiftBits);
}

// Reads back what hotKey writes: "65,2" gives the pair 65 and 2. Blanks around either number are
// allowed, but there must be exactly two parts.
std::optional<std::pair<int16_t, int16_t>> hotKeyOf(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool okKey = false;
    bool okShift = false;
    const int key = parts[0].trimmed().toInt(&okKey);
    const int bits = parts[1].trimmed().toInt(&okShift);
    // The range check comes before the narrowing to int16_t below, so no number is cut short. Key
    // 0 is refused too, since no hot key is stored as empty text and not as "0,0".
    if (!okKey || !okShift || key <= 0 || key > 255 || bits < 0 || bits > 7)
        return std::nullopt;
    return std::make_pair(int16_t(key), int16_t(bits));
}

}  // namespace propvalue

namespace {

constexpr int kCaption = 0;
constexpr int kValue = 1;
// The dynamic property through which the hot-key editor carries its stored text: setEditorData and
// the editor write it, and setModelData reads it.
const char* const kEditorValue = "propValue";

// Turns a stored ISO date into the program's date pattern. Text that is no ISO date comes back
// unchanged, so an odd stored value stays visible.
QString isoDate(const QString& value)
{
    const QDate d = QDate::fromString(value.trimmed(), Qt::ISODate);
    return d.isValid() ? DatePattern::current().format(d) : value;
}

QPixmap swatch(const QColor& colour, int size)
{
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(QColor(Qt::darkGray));
    painter.setBrush(colour);
    // The one-pixel outline is drawn to the right of and below the given size, so one pixel less
    // on each side keeps it inside the pixmap.
    painter.drawRect(0, 0, size - 1, size - 1);
    return p;
}

std::optional<QColor> colourOf(const QString& value)
{
    const std::optional<uint32_t> n = propvalue::colour(value);
    return n ? colorFromOle(*n) : std::nullopt;
}

// The hot-key editor: the first key with its modifiers is the value;
// Backspace or Delete alone clears it.
class HotKeyEdit : public QKeySequenceEdit {
public:
    explicit HotKeyEdit(QWidget* parent) : QKeySequenceEdit(parent) {}
    std::function<void(const QString&)> done;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Only without a modifier do these two keys clear the value; with one they go on to the
        // code below and can themselves become the hot key.
        if (event->modifiers() == Qt::NoModifier
            && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
            finish(QString());
            return;
        }
        // A key for which fromQtKey gives 0 is left to the base class and does not touch the
        // stored text, so it cannot end the edit.
        const int16_t code = keys::fromQtKey(event->key());
        if (code == 0 || code == keys::vk::Shift || code == keys::vk::Control || code == keys::vk::Alt) {
            QKeySequenceEdit::keyPressEvent(event);   // a modifier alone: wait for the key
            return;
        }
        event->accept();
        finish(propvalue::hotKey(code, keys::shiftOf(event->modifiers())));
    }

private:
    // The property has to be set before done runs, because done commits the editor and
    // setModelData then reads the value from that property.
    void finish(const QString& value)
    {
        setProperty(kEditorValue, value);
        if (done)
            done(value);
    }
};

}  // namespace

// --- the model -------------------------------------------------------------------------

class PropModel : public QAbstractItemModel {
public:
    // Keeps a reference to the sheet, which it asks for the display texts, font and palette, for
    // whether a row can be edited, and to carry out an edit.
    explicit PropModel(PropSheet& sheet) : QAbstractItemModel(&sheet), m_sheet(sheet) {}

    PropItem& root() { return m_root; }
    PropItem* itemOf(const QModelIndex& index) const
    {
        return index.isValid() ? static_cast<PropItem*>(index.internalPointer()) : nullptr;
    }
    // Finds the row by searching the siblings, since items do not store their position. Null, the
    // root and an item not in the tree give an invalid index, so callers can pass the result of a
    // failed find straight in.
    QModelIndex indexOf(const PropItem* item, int column) const
    {
        if (!item || item == &m_root)
            return {};
        // Top-level items have a null parent, not a pointer to m_root; the same rule is used
        // wherever an item's siblings are needed.
        const PropItem* parent = item->parent ? item->parent : &m_root;
        for (std::size_t row = 0; row < parent->children.size(); ++row)
            if (parent->children[row].get() == item)
                return createIndex(int(row), column, const_cast<PropItem*>(item));
        return {};
    }
    // Reports both columns, because a new value, kind or read-only state can also alter the
    // caption's colour, font or tool tip.
    void changed(const PropItem* item)
    {
        const QModelIndex first = indexOf(item, kCaption);
        if (first.isValid())
            Q_EMIT dataChanged(first, first.siblingAtColumn(kValue));
    }
    // The change has to run between the two reset calls: indexes hold raw item pointers, and the
    // reset makes the view drop them.
    void resetWith(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    // A null parent means the top level. The items are held by unique_ptr, so the reference
    // returned stays good while more rows are added and ends only when the row is removed or the
    // sheet is cleared.
    PropItem& append(PropItem* parent, std::unique_ptr<PropItem> item)
    {
        PropItem* owner = parent ? parent : &m_root;
        const int row = int(owner->children.size());
        beginInsertRows(parent ? indexOf(parent, 0) : QModelIndex(), row, row);
        item->parent = parent;
        owner->children.push_back(std::move(item));
        endInsertRows();
        return *owner->children.back();
    }
    // Destroys the item and everything below it, so pointers and references to them must not be
    // used afterwards.
    void erase(PropItem* item)
    {
        PropItem* owner = item->parent ? item->parent : &m_root;
        for (std::size_t row = 0; row < owner->children.size(); ++row) {
            if (owner->children[row].get() != item)
                continue;
            beginRemoveRows(item->parent ? indexOf(item->parent, 0) : QModelIndex(), int(row), int(row));
            owner->children.erase(owner->children.begin() + std::ptrdiff_t(row));
            endRemoveRows();
            // Must leave here: the item has been destroyed, and the vector the loop walks has
            // changed.
            return;
        }
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        const PropItem* owner = parent.isValid() ? itemOf(parent) : &m_root;
        if (!owner || row < 0 || row >= int(owner->children.size()) || column < 0 || column > kValue)
            return {};
        return createIndex(row, column, owner->children[std::size_t(row)].get());
    }
    // A top-level item has a null parent and so gives an invalid index, which is how Qt marks the
    // root. Parent indexes are always made for the caption column.
    QModelIndex parent(const QModelIndex& child) const override
    {
        const PropItem* item = itemOf(child);
        return item && item->parent ? indexOf(item->parent, kCaption) : QModelIndex();
    }
    // Only the caption column has children, as Qt's tree views expect; an index in the value
    // column reports none.
    int rowCount(const QModelIndex& parent) const override
    {
        if (parent.isValid() && parent.column() != kCaption)
            return 0;
        const PropItem* owner = parent.isValid() ? itemOf(parent) : &m_root;
        return owner ? int(owner->children.size()) : 0;
    }
    int columnCount(const QModelIndex&) const override { return 2; }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const PropItem* item = itemOf(index);
        if (!item)
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Only the value column is ever editable; PropSheet::edit sends a request on the caption
        // over to it.
        if (index.column() == kValue && m_sheet.isEditable(*item))
            f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const PropItem* item = itemOf(index);
        if (!item)
            return {};
        const bool category = item->kind == propkind::Category;
        // An empty value counts as not set, so the default is shown in its place, in italics and
        // greyed. EditRole still gives the real, empty value.
        const bool showsDefault = item->value.isEmpty() && !item->defaultValue.isEmpty();
        const QString& shown = showsDefault ? item->defaultValue : item->value;
        switch (role) {
        case Qt::DisplayRole:
            if (index.column() == kCaption)
                return item->caption;
            return category ? QString() : m_sheet.displayText(*item, shown);
        case Qt::EditRole:
            return index.column() == kCaption ? item->caption : item->value;
        case Qt::ToolTipRole: {
            QStringList tip{index.column() == kCaption || category ? item->caption
                                                                   : m_sheet.displayText(*item, shown)};
            if (index.column() == kCaption && !item->description.isEmpty())
                tip << item->description;
            if (!item->reason.isEmpty())
                tip << item->reason;
            // Drops empty lines, such as the text of a value that is not set, so the tool tip has
            // no blank rows.
            tip.removeAll(QString());
            return tip.join(QLatin1Char('\n'));
        }
        case Qt::FontRole: {
            QFont font = m_sheet.font();
            font.setBold(category);
            font.setItalic(index.column() == kValue && showsDefault);
            return font;
        }
        case Qt::ForegroundRole:
            if (!category && (item->readOnly || m_sheet.sheetReadOnly() || (index.column() == kValue && showsDefault)))
                return m_sheet.palette().brush(QPalette::Disabled, QPalette::Text);
            return {};
        case Qt::BackgroundRole:
            return category ? m_sheet.palette().brush(QPalette::AlternateBase) : QVariant();
        case Qt::DecorationRole:
            if (index.column() == kValue && item->kind == propkind::Colour)
                if (const std::optional<QColor> c = colourOf(shown))
                    return swatch(*c, m_sheet.fontMetrics().height() - 4);
            return {};
        default:
            return {};
        }
    }

    // Leaves the check, the write and the dataChanged signal to PropSheet::change, and returns
    // false when the edit was refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        const PropItem* item = itemOf(index);
        if (!item || role != Qt::EditRole || index.column() != kValue)
            return false;
        return m_sheet.change(item->key, value.toString());
    }

private:
    PropSheet& m_sheet;
    PropItem m_root;
};

// --- the editors -----------------------------------------------------------------------

namespace {

// Picks the editor by the item's kind and converts between stored and typed text. Its editing
// methods are const while the signals that commit and close are not, hence the const_casts in the
// callbacks.
class PropDelegate : public QStyledItemDelegate {
public:
    PropDelegate(PropSheet& sheet) : QStyledItemDelegate(&sheet), m_sheet(sheet) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        const PropItem* item = m_sheet.find(key(index));
        if (!item)
            return nullptr;
        // Owned kinds are dealt with before the switch. Without a maker, or when the widget made
        // is no PropOwnedEditor, no editor opens and the widget is deleted.
        if (item->kind >= propkind::Owned) {
            QWidget* editor = m_sheet.editorMaker() ? m_sheet.editorMaker()(parent, *item) : nullptr;
            if (auto* owned = dynamic_cast<PropOwnedEditor*>(editor)) {
                // The owner's editor ends its own edit through this. Storing has to come before
                // closing, since the commit reads the value from the editor that the close gives
                // up.
                owned->finish = [this, editor](bool store) {
                    auto* self = const_cast<PropDelegate*>(this);
                    if (store)
                        Q_EMIT self->commitData(editor);
                    Q_EMIT self->closeEditor(editor, QAbstractItemDelegate::NoHint);
                };
                return editor;
            }
            delete editor;
            return nullptr;
        }
        switch (item->kind) {
        case propkind::YesNo: {
            auto* box = new QComboBox(parent);
            box->addItems({m_sheet.yesText(), m_sheet.noText()});
            committing(box);
            return box;
        }
        case propkind::List: {
            auto* box = new QComboBox(parent);
            box->addItems(item->captions);
            box->setEditable(!item->listOnly);
            // Text typed into an open list is not added to the box, so its entries stay the same
            // as the item's captions.
            box->setInsertPolicy(QComboBox::NoInsert);
            committing(box);
            return box;
        }
        case propkind::Date: {
            auto* edit = new QLineEdit(parent);
            edit->setPlaceholderText(DatePattern::current().placeholder());
            new LineDateTyping(*edit, true);
            return edit;
        }
        case propkind::Colour: {
            auto* edit = new QLineEdit(parent);
            QAction* choose = edit->addAction(QIcon(swatch(colourOf(item->value.isEmpty() ? item->defaultValue
                                                                                        : item->value)
                                                               .value_or(QColor(Qt::white)),
                                                           16)),
                                              QLineEdit::TrailingPosition);
            choose->setObjectName(QStringLiteral("chooseColour"));
            // The editor is the context object, so the connection ends with it and the callback
            // cannot run on a deleted line edit.
            connect(choose, &QAction::triggered, edit, [this, edit] {
                const QColor initial = colourOf(edit->text()).value_or(QColor(Qt::white));
                const PropSheet::ColourChooser& chooser = m_sheet.colourChooser();
                // The owner's chooser is used when one is set, otherwise Qt's dialog. A cancelled
                // choice is nullopt and leaves the editor open with its text as it was.
                const std::optional<QColor> picked
                    = chooser ? chooser(initial, edit) : [&]() -> std::optional<QColor> {
                        const QColor c = QColorDialog::getColor(initial, edit);
                        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
                    }();
                if (!picked)
                    return;
                // The picked colour goes in as "#rrggbb", a form propvalue::colour reads, so the
                // commit below takes the same path as typed text.
                edit->setText(picked->name());
                auto* self = const_cast<PropDelegate*>(this);
                Q_EMIT self->commitData(edit);
                Q_EMIT self->closeEditor(edit);
            });
            return edit;
        }
        case propkind::HotKey: {
            auto* edit = new HotKeyEdit(parent);
            edit->done = [this, edit](const QString&) {
                auto* self = const_cast<PropDelegate*>(this);
                Q_EMIT self->commitData(edit);
                Q_EMIT self->closeEditor(edit);
            };
            return edit;
        }
        default:
            return QStyledItemDelegate::createEditor(parent, option, index);
        }
    }

    // Fills the editor from the stored value and not from the default, so an unset text opens
    // empty. The yes/no box is the exception, because it has no entry for "not set".
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const PropItem* item = m_sheet.find(key(index));
        if (!item)
            return;
        if (auto* owned = dynamic_cast<PropOwnedEditor*>(editor)) {
            owned->setStoredValue(item->value);
            return;
        }
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            if (item->kind == propkind::YesNo) {
                const std::optional<bool> on = propvalue::truth(item->value.isEmpty() ? item->defaultValue : item->value);
                // Entry 0 is yes and entry 1 is no, in the order createEditor adds them. A value
                // that is neither selects no.
                box->setCurrentIndex(on.value_or(false) ? 0 : 1);
            } else {
                // Looks up the stored value, not the caption. A value outside the list is shown as
                // text where typing is allowed; otherwise nothing is selected, so no wrong choice
                // appears.
                const int at = item->values.indexOf(item->value);
                if (at >= 0)
                    box->setCurrentIndex(at);
                else if (box->isEditable())
                    box->setEditText(item->value);
                else
                    box->setCurrentIndex(-1);
            }
            return;
        }
        if (item->kind == propkind::HotKey) {
            // Stores the current value first, so an edit that ends without a new key gives back
            // the same text and changes nothing.
            editor->setProperty(kEditorValue, item->value);
            if (const auto key = propvalue::hotKeyOf(item->value))
                static_cast<QKeySequenceEdit*>(editor)->setKeySequence(
                    QKeySequence(QKeyCombination(keys::modifiersOf(key->second), Qt::Key(keys::qtKeyOf(key->first)))));
            return;
        }
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            if (item->kind == propkind::Date)
                line->setText(item->value.trimmed() == QLatin1String("0") ? QString() : isoDate(item->value));
            else if (item->kind == propkind::Colour)
                line->setText(m_sheet.displayText(*item, item->value));
            else
                line->setText(item->value);
            line->selectAll();
        }
    }

    // Turns the editor's content back into stored text and passes it to the model. Input that
    // cannot be read, such as a bad date, is dropped and the old value stays.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const PropItem* item = m_sheet.find(key(index));
        if (!item)
            return;
        // Empty means there is nothing valid to store. That differs from holding an empty string,
        // which clears the value and brings the default back.
        std::optional<QString> value;
        if (auto* owned = dynamic_cast<PropOwnedEditor*>(editor)) {
            value = owned->storedValue();
        } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
            if (item->kind == propkind::YesNo) {
                if (box->currentIndex() >= 0)
                    value = QLatin1String(box->currentIndex() == 0 ? "True" : "False");
            } else {
                const QString text = box->currentText();
                // The caption chosen is mapped to the value at the same position: with captions
                // "Low", "High" and values "1", "2", choosing "High" stores "2". Other text is
                // stored as typed unless the item is listOnly.
                const int at = item->captions.indexOf(text);
                if (at >= 0 && at < item->values.size())
                    value = item->values[at];
                else if (!item->listOnly)
                    value = text;
            }
        } else if (item->kind == propkind::HotKey) {
            value = editor->property(kEditorValue).toString();
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const QString text = line->text().trimmed();
            if (item->kind == propkind::Date) {
                if (text.isEmpty())
                    value = QString();
                else if (const std::optional<QDateTime> d = DatePattern::current().parse(text))
                    value = d->date().toString(Qt::ISODate);
            } else if (item->kind == propkind::Colour) {
                if (text.isEmpty())
                    value = QString();
                else if (const std::optional<uint32_t> n = propvalue::colour(text))
                    value = QString::number(*n);
            } else {
                value = line->text();
            }
        }
        // An edit that leaves the value as it was stops here, so it sets no changed mark and sends
        // no propertyChanged.
        if (value && *value != item->value)
            model->setData(index, *value, Qt::EditRole);
    }

    // Gives the editor the whole cell, so on a colour row it also covers the swatch.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

private:
    QString key(const QModelIndex& index) const
    {
        const auto* item = static_cast<const PropItem*>(index.internalPointer());
        return item ? item->key : QString();
    }
    // A choice made in the list is the edit.
    void committing(QComboBox* box) const
    {
        // The activated signal comes only from a user's choice and not from setCurrentIndex, so
        // filling the box in setEditorData does not close it.
        connect(box, &QComboBox::activated, box, [this, box] {
            auto* self = const_cast<PropDelegate*>(this);
            Q_EMIT self->commitData(box);
            Q_EMIT self->closeEditor(box);
        });
    }

    PropSheet& m_sheet;
};

}  // namespace

// --- the sheet -------------------------------------------------------------------------

PropOwnedEditor::~PropOwnedEditor() = default;

// The model and the delegate are children of the sheet and are deleted with it; setModel and
// setItemDelegate do not take ownership.
PropSheet::PropSheet(QWidget* parent) : QTreeView(parent), m_model(new PropModel(*this))
{
    setObjectName(QStringLiteral("propSheet"));
    setModel(m_model);
    setItemDelegate(new PropDelegate(*this));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    // A single click on a category already opens or closes it, so expanding on a double click as
    // well would undo the first click.
    setExpandsOnDoubleClick(false);
    setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(kCaption, QHeaderView::Interactive);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) { opened(index); });
    // New rows need their spanning and the caption width worked out again, and a reset loses both;
    // this and the next connection cover the two cases.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { fitColumns(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { fitColumns(); });
}

PropSheet::~PropSheet() = default;

// Frees all items, so pointers and references got from add or find are no longer valid.
void PropSheet::clear()
{
    m_model->resetWith([this] { m_model->root().children.clear(); });
}

PropItem& PropSheet::addCategory(const QString& key, const QString& caption)
{
    auto item = std::make_unique<PropItem>();
    item->key = key;
    item->caption = caption;
    item->kind = propkind::Category;
    return m_model->append(nullptr, std::move(item));
}

PropItem& PropSheet::add(const QString& key, const QString& caption, int kind)
{
    PropItem* category = nullptr;
    const auto& top = m_model->root().children;
    // Only the last top-level row counts. After addTopLevel has put a plain property there,
    // further calls add at the top level until the next addCategory.
    if (!top.empty() && top.back()->kind == propkind::Category)
        category = top.back().get();
    auto item = std::make_unique<PropItem>();
    item->key = key;
    item->caption = caption;
    item->kind = kind;
    return m_model->append(category, std::move(item));
}

PropItem& PropSheet::addTopLevel(const QString& key, const QString& caption, int kind)
{
    auto item = std::make_unique<PropItem>();
    item->key = key;
    item->caption = caption;
    item->kind = kind;
    return m_model->append(nullptr, std::move(item));
}

// Searches with a stack instead of recursion and returns null when nothing matches. Top-level rows
// are compared first, then the children of the last category back to those of the first, so with
// duplicate keys the first in display order need not win.
PropItem* PropSheet::find(const QString& key) const
{
    std::vector<PropItem*> open{&m_model->root()};
    while (!open.empty()) {
        PropItem* item = open.back();
        open.pop_back();
        for (const auto& child : item->children) {
            if (child->key.compare(key, Qt::CaseInsensitive) == 0)
                return child.get();
            open.push_back(child.get());
        }
    }
    return nullptr;
}

void PropSheet::remove(const QString& key)
{
    if (PropItem* item = find(key))
        m_model->erase(item);
}

// Looks two levels deep, which is as deep as the add methods build the tree.
std::vector<PropItem*> PropSheet::properties() const
{
    std::vector<PropItem*> all;
    for (const auto& top : m_model->root().children) {
        if (top->kind != propkind::Category)
            all.push_back(top.get());
        for (const auto& child : top->children)
            all.push_back(child.get());
    }
    return all;
}

void PropSheet::setValue(const QString& key, const QString& value)
{
    if (PropItem* item = find(key)) {
        item->value = value;
        m_model->changed(item);
    }
}

void PropSheet::setDefaultValue(const QString& key, const QString& value)
{
    if (PropItem* item = find(key)) {
        item->defaultValue = value;
        m_model->changed(item);
    }
}

void PropSheet::setRowReadOnly(const QString& key, bool readOnly, const QString& reason)
{
    if (PropItem* item = find(key)) {
        item->readOnly = readOnly;
        item->reason = reason;
        m_model->changed(item);
    }
}

// Captions and values belong together by position, so both lists should have the same length; a
// value without a caption shows as it is.
void PropSheet::setChoices(const QString& key, const QStringList& captions, const QStringList& values, bool listOnly)
{
    if (PropItem* item = find(key)) {
        item->captions = captions;
        item->values = values;
        item->listOnly = listOnly;
        item->choicesSet = true;
        m_model->changed(item);
    }
}

void PropSheet::setKind(const QString& key, int kind)
{
    if (PropItem* item = find(key)) {
        item->kind = kind;
        m_model->changed(item);
    }
}

// Returns false for an unknown key, a row that cannot be edited or a refused value, and then
// nothing has changed. The check runs while the item still holds the old value, so the owner can
// compare the two.
bool PropSheet::change(const QString& key, const QString& value)
{
    PropItem* item = find(key);
    if (!item || !isEditable(*item))
        return false;
    if (m_check && !m_check(*item, value))
        return false;
    item->value = value;
    item->changed = true;
    m_model->changed(item);
    // Sent last, so a receiver already finds the new value and the changed mark in the item.
    Q_EMIT propertyChanged(item->key);
    return true;
}

// A repaint is enough, because the model reads this flag each time it is asked for colours or
// flags. An editor already open is not closed here, but change() refuses what it commits.
void PropSheet::setSheetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    viewport()->update();
}

bool PropSheet::isEditable(const PropItem& item) const
{
    return !m_readOnly && !item.readOnly && item.kind != propkind::Category;
}

// Affects only what is shown and offered; the stored texts stay "True" and "False".
void PropSheet::setYesNoTexts(const QString& yes, const QString& no)
{
    m_yes = yes;
    m_no = no;
    viewport()->update();
}

void PropSheet::setExpandedKey(const QString& key, bool expanded)
{
    const QModelIndex index = indexOf(key, kCaption);
    if (index.isValid())
        setExpanded(index, expanded);
}

bool PropSheet::isExpandedKey(const QString& key) const
{
    const QModelIndex index = indexOf(key, kCaption);
    return index.isValid() && isExpanded(index);
}

QString PropSheet::selectedKey() const
{
    const PropItem* item = m_model->itemOf(currentIndex());
    return item ? item->key : QString();
}

void PropSheet::selectKey(const QString& key)
{
    const QModelIndex index = indexOf(key, kCaption);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index);
}

// Works on the text passed in and not on item.value, so the model can use it for defaults too. A
// value that does not fit the kind is returned as it is.
QString PropSheet::displayText(const PropItem& item, const QString& value) const
{
    switch (item.kind) {
    case propkind::YesNo: {
        const std::optional<bool> on = propvalue::truth(value);
        return on ? (*on ? m_yes : m_no) : value;
    }
    case propkind::Date:
        return value.trimmed() == QLatin1String("0") ? QString() : isoDate(value);
    case propkind::List: {
        const int at = item.values.indexOf(value);
        return at >= 0 && at < item.captions.size() ? item.captions[at] : value;
    }
    case propkind::Colour: {
        const std::optional<uint32_t> n = propvalue::colour(value);
        // Numbers from 0x80000000 up are shown as stored instead of as "#rrggbb", because reading
        // such a name back would give a different number. For 255 the name is "#ff0000", which
        // reads back as 255.
        const std::optional<QColor> c = n && *n < 0x80000000u ? colorFromOle(*n) : std::nullopt;
        return c ? c->name() : value;
    }
    case propkind::HotKey: {
        const auto key = propvalue::hotKeyOf(value);
        return key ? keys::GetKeyName(key->first, key->second) : value;
    }
    default:
        return value;
    }
}

// An unknown key gives an invalid index, since the model accepts the null that find returns; the
// methods that take a key rely on this.
QModelIndex PropSheet::indexOf(const QString& key, int column) const
{
    return m_model->indexOf(find(key), column);
}

// An edit asked for on the caption opens in the value cell of the same row. With NoEditTriggers
// the index is passed on unchanged.
bool PropSheet::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Whatever column was hit, the value is what is edited.
    if (index.isValid() && index.column() == kCaption && trigger != NoEditTriggers)
        return QTreeView::edit(index.siblingAtColumn(kValue), trigger, event);
    return QTreeView::edit(index, trigger, event);
}

void PropSheet::mousePressEvent(QMouseEvent* event)
{
    // The item and the branch test are worked out before the base class handles the press, since
    // that may scroll or expand the tree and move the rows.
    const QModelIndex index = indexAt(event->position().toPoint());
    const PropItem* item = m_model->itemOf(index);
    // Outside the branch mark a click on a category opens or closes it.
    const bool onBranch = index.isValid() && event->position().x() < visualRect(index.siblingAtColumn(kCaption)).left();
    QTreeView::mousePressEvent(event);
    if (!item)
        return;
    if (item->kind == propkind::Category && !onBranch && event->button() == Qt::LeftButton) {
        const QModelIndex first = index.siblingAtColumn(kCaption);
        setExpanded(first, !isExpanded(first));
    }
    // Sent for a press with any button anywhere on the row, including the branch mark, and for
    // categories too.
    Q_EMIT propertyClicked(item->key);
}

// Handles a few keys without modifiers itself while no editor is open. The rest goes to the base
// class, where typing can start an edit.
void PropSheet::keyPressEvent(QKeyEvent* event)
{
    const PropItem* item = m_model->itemOf(currentIndex());
    if (item && state() != EditingState && event->modifiers() == Qt::NoModifier) {
        if (item->kind == propkind::Category && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            const QModelIndex first = currentIndex().siblingAtColumn(kCaption);
            setExpanded(first, !isExpanded(first));
            return;
        }
        // Delete takes the value back to the default.
        if (item->kind != propkind::Category && event->key() == Qt::Key_Delete) {
            // Clearing goes through change(), so the owner's check and the read-only state apply.
            // A value that is already empty sends no signal.
            if (!item->value.isEmpty())
                change(item->key, QString());
            return;
        }
        if (item->kind != propkind::Category && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            // Calls the base method directly, as the index is already in the value column. On a
            // read-only row no editor opens, but the key is still used up.
            QTreeView::edit(currentIndex().siblingAtColumn(kValue), EditKeyPressed, event);
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

void PropSheet::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    fitColumns();
}

// Runs the owner's loading callback at most once for each category, however often it is closed and
// opened again.
void PropSheet::opened(const QModelIndex& index)
{
    PropItem* item = m_model->itemOf(index);
    if (!item || item->kind != propkind::Category || item->opened)
        return;
    // Set before the callback, so a callback that causes this category to expand again does not
    // load it twice.
    item->opened = true;
    if (m_opening)
        m_opening(*item);
    fitColumns();
}

// Runs after rows are added, after a reset, on a resize and when a category first opens. It goes
// over all top-level rows each time, so both the spanning and the branch marks follow their
// current kinds.
void PropSheet::fitColumns()
{
    // Branch marks only where there are categories to open.
    // A category's caption takes the whole row: it has no value beside it.
    bool categories = false;
    for (int row = 0; row < int(m_model->root().children.size()); ++row) {
        const bool category = m_model->root().children[std::size_t(row)]->kind == propkind::Category;
        setFirstColumnSpanned(row, QModelIndex(), category);
        categories = categories || category;
    }
    setRootIsDecorated(categories);
    // The captions get what they need, up to three fifths of the width.
    const int wanted = sizeHintForColumn(kCaption) + indentation();
    const int most = viewport()->width() * 3 / 5;
    // The lower limit of two indentations wins over the three fifths. With an indentation of 20, a
    // viewport of 300 and 220 wanted, the width is 180; in a viewport of 50 the share is 30, so 40
    // is used.
    setColumnWidth(kCaption, std::max(std::min(wanted, most), indentation() * 2));
}

}  // namespace qel
