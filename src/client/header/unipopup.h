// UniPopup: the pop-up chooser of a field editor (UniEdit). Its PopMode
// decides what Show opens over the editor's text: 1 the memo editor, 2 the
// quick find dialog the search subsystem installs (grid::quickFindDialog), 3
// the field-path picker's tool window (one per chooser, made on first use
// and kept). Show answers true when the user confirmed, and Text then holds
// the result: the edited text, the chosen record's value of the search field,
// or the chosen path (empty for the picker's empty entry).
//
// ISeek finds the next record of the data whose search field begins with a
// token (typed text is a quoted literal: its wildcards are taken literally).
#pragma once

#include "client/data/sdobject.h"
#include "client/header/fieldpathpicker.h"
#include "shared/memoeditor.h"
#include "shared/qelbug.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QWidget;

namespace qel::header {

namespace popmode {
constexpr int32_t Memo = 1;
constexpr int32_t QuickFind = 2;
constexpr int32_t FieldPicker = 3;
}  // namespace popmode

class UniPopup : public QObject {
    Q_OBJECT
public:
    explicit UniPopup(QObject* parent = nullptr);
    ~UniPopup() override;

    int32_t PopMode() const { return m_popMode; }
    void setPopMode(int32_t mode) { m_popMode = mode; }
    // The picker's option bits (pathflag::).
    int32_t Flags() const { return m_flags; }
    void setFlags(int32_t flags) { m_flags = flags; }
    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }
    QString Text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    QString EmptyText() const { return m_emptyText; }
    void setEmptyText(const QString& text) { m_emptyText = text; }
    // True when the last Show was not confirmed (also when nothing was shown).
    bool Canceled() const { return m_canceled; }
    // True when the last ISeek found nothing.
    bool NoMatch() const { return m_noMatch; }
    bool FixedFont() const { return m_fixedFont; }
    void setFixedFont(bool on) { m_fixedFont = on; }
    // The base filter of the quick find.
    QString Filter() const { return m_filter; }
    void setFilter(const QString& filter) { m_filter = filter; }
    SDObjectPtr DataOB() const { return m_data; }
    void setDataOB(const SDObjectPtr& data) { m_data = data; }
    // The type the picker shows when no data is given.
    void setQELType(const QString& type) { m_type = type; }
    // The link levels the picker may open.
    void setLevels(int levels) { m_levels = levels; }
    // The field quick find and ISeek search (a field of the data).
    QString SearchField() const { return m_searchField; }
    void setSearchField(const QString& field) { m_searchField = field; }

    // Opens the chooser of the mode over the owner (may be none); true when confirmed.
    bool Show(QWidget* owner = nullptr);
    // The search field's value of the next record (the cache's find
    // directions) whose search field begins with the token; "" and NoMatch
    // when none.
    QString ISeek(const QString& token, int direction = 0);

    // The choosers made so far (none before their first use).
    FieldPathPicker* picker() const { return m_picker; }
    MemoEditor* memoEditor() const { return m_memo; }

private:
    bool showMemo(QWidget* owner);
    bool showQuickFind();
    bool showPicker(QWidget* owner);
    // The data's record cache; none without data.
    ds::CachePtr rows() const;
    // Whether the search field is a field of the data.
    bool searchFieldKnown() const;

    QELBug m_bug;
    int32_t m_popMode = 0;
    int32_t m_flags = 0x7000;
    QString m_caption;
    QString m_text;
    QString m_emptyText;
    bool m_canceled = true;
    bool m_noMatch = true;
    bool m_fixedFont = false;
    QString m_filter;
    SDObjectPtr m_data;
    QString m_type;
    int m_levels = 5;
    QString m_searchField;
    QPointer<MemoEditor> m_memo;
    QPointer<FieldPathPicker> m_picker;
};

}  // namespace qel::header
