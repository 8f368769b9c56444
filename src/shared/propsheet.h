// The property grid both programs show (the options dialog, form design): a
// tree of properties in two columns, caption and value, grouped under
// collapsible category rows. Each property has a key, an editor kind, a
// stored value and a default shown (greyed) while the value is empty; rows and
// the whole sheet can be read-only. An edit goes through the owner's check,
// which may refuse it, before the value changes.
//
// Values are kept as texts in a form that does not depend on the user's
// locale: yes/no "True"/"False", a date "yyyy-mm-dd" (typed and shown in the
// program's date pattern), a colour the decimal colour number (0x00BBGGRR),
// a hot key "keycode,shift" (shared/keys.h), a list choice the value of the
// caption chosen.
#pragma once

#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtWidgets/QTreeView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qel {

// Editor kinds (numbers as the options' definitions give them).
namespace propkind {
constexpr int Text = 0;
constexpr int YesNo = 1;
constexpr int Date = 2;
constexpr int List = 3;
constexpr int Colour = 8;
constexpr int Category = 9;
constexpr int HotKey = 10;
// Kinds from here on are the owner's own: their editor comes from the
// owner's EditorMaker.
constexpr int Owned = 100;
}  // namespace propkind

// The editor of an owner's kind: the sheet gives it the stored value and
// takes back the value to store when the edit ends; it calls `finish` with
// true to store, false to drop the edit.
class PropOwnedEditor {
public:
    virtual ~PropOwnedEditor();
    virtual void setStoredValue(const QString& value) = 0;
    virtual QString storedValue() const = 0;
    std::function<void(bool store)> finish;
};

struct PropItem {
    QString key;
    QString caption;
    int kind = propkind::Text;
    QString value;
    QString defaultValue;
    bool readOnly = false;
    // Why the row is read-only (its tool tip); empty: no reason given.
    QString reason;
    // Further words of the tool tip (a description).
    QString description;
    // An edit was accepted since the row was added.
    bool changed = false;
    // The owner's own mark.
    QVariant tag;
    // List choices: what is shown and what is stored, pair by pair. Without
    // listOnly a text typed that is no caption is stored as it is.
    QStringList captions;
    QStringList values;
    bool listOnly = false;
    bool choicesSet = false;

    PropItem* parent = nullptr;
    std::vector<std::unique_ptr<PropItem>> children;
    // A category opened once (its lists loaded).
    bool opened = false;
};

namespace propvalue {
// "True"/"-1"/"1"/"Yes" and "False"/"0"/"No", without regard to case.
std::optional<bool> truth(const QString& text);
// A colour number from its decimal text, "&H" hexadecimal (0x00BBGGRR) or
// "#rrggbb"; nullopt for anything else.
std::optional<uint32_t> colour(const QString& text);
// The stored text of a hot key and back; nullopt for a text that is none.
QString hotKey(int16_t keyCode, int16_t shiftBits);
std::optional<std::pair<int16_t, int16_t>> hotKeyOf(const QString& text);
}  // namespace propvalue

class PropModel;

class PropSheet : public QTreeView {
    Q_OBJECT
public:
    // Decides an edit: false refuses it (the value stays as it was).
    using ChangeCheck = std::function<bool(const PropItem& item, const QString& newValue)>;
    // Opens a category for the first time (its lists are loaded here).
    using CategoryOpening = std::function<void(PropItem& category)>;
    // The colour chooser of colour rows; nullopt when cancelled.
    using ColourChooser = std::function<std::optional<QColor>(const QColor& initial, QWidget* parent)>;
    // Makes the editor of an owned kind: a QWidget that is a PropOwnedEditor.
    using EditorMaker = std::function<QWidget*(QWidget* parent, const PropItem& item)>;

    explicit PropSheet(QWidget* parent = nullptr);
    ~PropSheet() override;

    void clear();
    // A category row at the top level; properties added after it belong to
    // it until the next category.
    PropItem& addCategory(const QString& key, const QString& caption);
    // A property under the last category (at the top level without one).
    PropItem& add(const QString& key, const QString& caption, int kind);
    // A property at the top level whatever came before it.
    PropItem& addTopLevel(const QString& key, const QString& caption, int kind);
    PropItem* find(const QString& key) const;
    void remove(const QString& key);
    // Every property row (categories left out), in the order shown.
    std::vector<PropItem*> properties() const;

    // Changes the owner makes (no check, not marked changed).
    void setValue(const QString& key, const QString& value);
    void setDefaultValue(const QString& key, const QString& value);
    void setRowReadOnly(const QString& key, bool readOnly, const QString& reason = QString());
    void setChoices(const QString& key, const QStringList& captions, const QStringList& values, bool listOnly);
    void setKind(const QString& key, int kind);
    // The edit a user makes: the check, then the value and the changed mark.
    bool change(const QString& key, const QString& value);

    void setSheetReadOnly(bool readOnly);
    bool sheetReadOnly() const { return m_readOnly; }
    bool isEditable(const PropItem& item) const;
    void setYesNoTexts(const QString& yes, const QString& no);
    void setChangeCheck(ChangeCheck check) { m_check = std::move(check); }
    void setCategoryOpening(CategoryOpening opening) { m_opening = std::move(opening); }
    void setColourChooser(ColourChooser chooser) { m_chooser = std::move(chooser); }
    const ColourChooser& colourChooser() const { return m_chooser; }
    void setEditorMaker(EditorMaker maker) { m_maker = std::move(maker); }
    const EditorMaker& editorMaker() const { return m_maker; }

    // Expanding a category opens it (CategoryOpening the first time).
    void setExpandedKey(const QString& key, bool expanded);
    bool isExpandedKey(const QString& key) const;
    QString selectedKey() const;
    void selectKey(const QString& key);

    // The text a value shows as (a list's caption, "Yes", the date in the
    // program's pattern, a key's name).
    QString displayText(const PropItem& item, const QString& value) const;
    QString yesText() const { return m_yes; }
    QString noText() const { return m_no; }

    QModelIndex indexOf(const QString& key, int column = 1) const;
    // An editor is open.
    bool editing() const { return state() == EditingState; }

Q_SIGNALS:
    // A row was clicked (its key).
    void propertyClicked(const QString& key);
    // An edit was accepted.
    void propertyChanged(const QString& key);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class PropModel;
    void opened(const QModelIndex& index);
    void fitColumns();

    PropModel* m_model;
    bool m_readOnly = false;
    QString m_yes = QStringLiteral("Yes");
    QString m_no = QStringLiteral("No");
    ChangeCheck m_check;
    CategoryOpening m_opening;
    ColourChooser m_chooser;
    EditorMaker m_maker;
};

}  // namespace qel
