/*
 * Shows one value through six child widgets that live as long as the editor; the style decides
 * which are visible, where they lie and how text and value are read. Changes in the widgets go to
 * the shared EditCycle, which reports them to the host, while writes by the editor itself run
 * under a HostWrite guard so that they are not taken for edits. Keys, focus and clicks arrive
 * through the event filter. A choice from a list, or the focus leaving without a refused update,
 * leads to end, which calls the owner's finish once.
 */
#include "client/design/propbrowser/fieldeditor.h"

#include "client/document/cellstyles.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "platform/error.h"
#include "shared/quietchildren.h"
#include "shared/uistrings.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QToolButton>

#include <array>

namespace qel::design {

namespace {

using Style = FieldEditor::Style;

bool isListStyle(Style s)
{
    return s == Style::List || s == Style::YesNo || s == Style::LinkList;
}

// LinkList counts here and in isListStyle: it is shown as a list, but its "..." action goes to the
// link.
bool isLinkStyle(Style s)
{
    return s == Style::Link || s == Style::LinkText || s == Style::LinkList;
}

QString yesText()
{
    return UIStrings::GetUIString(buttontext::Yes);
}

QString noText()
{
    return UIStrings::GetUIString(buttontext::No);
}

// Shows the entry of that text (any case), else the text itself in an
// editable list, else no entry.
void showInList(QComboBox& combo, const QString& text)
{
    const int at = combo.findText(text, Qt::MatchFixedString);
    if (at >= 0)
        combo.setCurrentIndex(at);
    else if (combo.isEditable())
        combo.setEditText(text);
    else
        combo.setCurrentIndex(-1);
}

// The back colour of the text, the memo and the list.
void paintBack(const FieldParts& p, const QColor& color)
{
    for (QWidget* w : {static_cast<QWidget*>(p.text), static_cast<QWidget*>(p.memo), static_cast<QWidget*>(p.combo),
                       static_cast<QWidget*>(p.combo->lineEdit())}) {
        // A list that is not editable has no line edit, so that entry can be null.
        if (!w)
            continue;
        QPalette palette = w->palette();
        palette.setColor(QPalette::Base, color);
        w->setPalette(palette);
    }
}

}  // namespace

// The style starts outside the enumeration, so that the setStyle call below is not taken for "no
// change" and does the first showing and layout. The cycle is created before the link, which is
// built on a reference to it.
FieldEditor::FieldEditor(QWidget* parent)
    : QWidget(parent),
      m_style(static_cast<Style>(-1)),
      m_cycle(new EditCycle(this)),
      m_link(*m_cycle),
      m_p{new QLineEdit(this), new QPlainTextEdit(this), new GatedCombo(this), new TreeCombo(this), new MemoCombo(this),
          new QToolButton(this)}
{
    setObjectName(QStringLiteral("fieldEditor"));
    setAutoFillBackground(true);
    m_p.text->setFrame(false);
    m_p.memo->setObjectName(QStringLiteral("memo"));
    m_p.combo->setInsertPolicy(QComboBox::NoInsert);
    m_p.dots->setText(QStringLiteral("..."));
    m_p.dots->setObjectName(QStringLiteral("dots"));
    QFont bold = m_p.dots->font();
    bold.setBold(true);
    m_p.dots->setFont(bold);
    // The button never takes the focus from the text.
    m_p.dots->setFocusPolicy(Qt::NoFocus);
    connect(m_p.dots, &QToolButton::clicked, this, [this] { pressDots(); });
    // QComboBox sends activated only for a choice by the user, so filling the list or setting its
    // index from code does not end the edit.
    connect(m_p.combo, &QComboBox::activated, this, [this] { end(true); });
    connect(m_p.tree, &TreeCombo::nodeChosen, this, [this] { end(true); });
    connect(m_p.text, &QLineEdit::textChanged, m_cycle, &EditCycle::noteChange);
    connect(m_p.memo, &QPlainTextEdit::textChanged, m_cycle, &EditCycle::noteChange);
    // A list's keys reach the list itself (its text box is handed them by it).
    for (QComboBox* combo : {static_cast<QComboBox*>(m_p.combo), static_cast<QComboBox*>(m_p.tree),
                             static_cast<QComboBox*>(m_p.memoDrop)}) {
        connect(combo, &QComboBox::currentTextChanged, this, [this] { comboChanged(); });
        combo->installEventFilter(this);
    }
    // The list or drop-down part opening begins an edit the host may refuse.
    for (GatedCombo* combo : {m_p.combo, static_cast<GatedCombo*>(m_p.tree), static_cast<GatedCombo*>(m_p.memoDrop)})
        combo->beforeDrop = [this] { return m_cycle->mayBegin(0); };
    for (QWidget* w : {static_cast<QWidget*>(m_p.text), static_cast<QWidget*>(m_p.memo)})
        w->installEventFilter(this);
    setStyle(Style::Text);
    // The host sees the opener of the session's script editor unless it sets its own.
    m_opener = [](QELDocObject& owner, const QString& procedure) { docEditScript(owner, procedure); };
}

FieldEditor::~FieldEditor()
{
    // A list losing the focus as the editor goes reports its text as chosen.
    quietChildren(*this);
}

void FieldEditor::setStyle(Style style)
{
    if (style == m_style)
        return;
    // Stored before the rest, because innerOf and layOut below read the new style from the member.
    m_style = style;
    {
        // Clearing, switching to editable and adding entries can all change the current text,
        // which would otherwise reach the host as an edit.
        EditCycle::HostWrite writing(*m_cycle);
        m_p.combo->clear();
        m_p.combo->setEditable(style == Style::List || style == Style::LinkList);
        if (style == Style::YesNo) {
            // The blank entry depends on the flag at this moment: setting the filter flag later
            // does not rebuild the list, and neither does writing the same style again.
            if (m_filterVisible)
                m_p.combo->addItem(QString(), 0);
            m_p.combo->addItem(yesText(), -1);
            m_p.combo->addItem(noText(), 0);
        }
    }
    m_p.text->setVisible(style == Style::Text || style == Style::YesNoText || style == Style::Script
                       || style == Style::Link || style == Style::LinkText);
    m_p.memo->setVisible(style == Style::Memo);
    m_p.combo->setVisible(isListStyle(style));
    m_p.tree->setVisible(style == Style::Tree);
    m_p.memoDrop->setVisible(style == Style::MemoDrop);
    m_p.dots->setVisible(style == Style::Script || style == Style::Memo || style == Style::Link
                       || style == Style::LinkText);
    // Focus given to the editor goes on to the part the style shows; the Nothing style has no part
    // and so no proxy.
    setFocusProxy(innerOf(*this));
    layOut();
}

void FieldEditor::setEntries(const QStringList& texts)
{
    EditCycle::HostWrite writing(*m_cycle);
    m_p.combo->clear();
    m_p.combo->addItems(texts);
}

QStringList FieldEditor::entries() const
{
    QStringList texts;
    for (int i = 0; i < m_p.combo->count(); ++i)
        texts << m_p.combo->itemText(i);
    return texts;
}

void FieldEditor::addListItem(const QString& text, int32_t value)
{
    EditCycle::HostWrite writing(*m_cycle);
    m_p.combo->addItem(text, int(value));
}

void FieldEditor::addItemArray(const Variant& items)
{
    {
        // The guard is needed for the clearing only; addListItem sets its own for each entry, and
        // the guards may nest because they count.
        EditCycle::HostWrite writing(*m_cycle);
        m_p.combo->clear();
    }
    // The linked record is dropped even when the argument turns out not to be an array, so such a
    // call just empties the list.
    m_link.dataId = 0;
    if (items.kind() != Variant::Kind::Array)
        return;
    const VariantArray& a = items.array();
    const auto entry = [this](const Variant& text, const Variant& value) {
        // An entry that cannot be read is left out.
        try {
            addListItem(text.toText(), value.toLongOr(0));
        } catch (const Error&) {
            reportIgnoredError();
        }
    };
    // One dimension gives texts with the value 0. With two, column 0 is the text and column 1, if
    // there is one, the value: bounds (1 to 3, 0 to 1) add three entries. Arrays of other shapes,
    // or without a column 0, add nothing.
    if (a.dimensions() == 1) {
        for (const Variant& v : a.items())
            entry(v, Variant(0));
    } else if (a.dimensions() == 2 && a.lbound(2) <= 0 && a.ubound(2) >= 0) {
        const bool hasValue = a.lbound(2) <= 1 && a.ubound(2) >= 1;
        for (int32_t i = a.lbound(1); i <= a.ubound(1); ++i)
            entry(a.at({i, 0}), hasValue ? a.at({i, 1}) : Variant(0));
    }
}

QString FieldEditor::text() const
{
    switch (m_style) {
    case Style::List:
    case Style::YesNo:
    case Style::LinkList: return m_p.combo->currentText();
    case Style::Tree: return m_p.tree->text();
    case Style::Memo: return m_p.memo->toPlainText();
    case Style::MemoDrop: return m_p.memoDrop->text();
    case Style::Nothing: return QString();
    default: return m_p.text->text();
    }
}

void FieldEditor::setText(const QString& text)
{
    // Remembered in every style, since comboChanged puts this text back when the host refuses a
    // change.
    m_hostText = text;
    EditCycle::HostWrite writing(*m_cycle);
    switch (m_style) {
    case Style::List:
    case Style::YesNo:
    case Style::LinkList: showInList(*m_p.combo, text); break;
    case Style::Tree: m_p.tree->setText(text); break;
    case Style::Memo: m_p.memo->setPlainText(text); break;
    case Style::MemoDrop: m_p.memoDrop->setText(text); break;
    case Style::Nothing: break;
    default:
        m_p.text->setText(text);
        // With all of it selected, the first typed character replaces the old text.
        m_p.text->selectAll();
        break;
    }
}

Variant FieldEditor::value() const
{
    switch (m_style) {
    case Style::YesNo:
    case Style::YesNoText: {
        const QString yes = yesText();
        // The test for an empty word keeps a missing "Yes" text from matching an empty field and
        // reading as true.
        return Variant(!yes.isEmpty() && text().compare(yes, Qt::CaseInsensitive) == 0);
    }
    case Style::List:
    case Style::LinkList: {
        const QString shown = m_p.combo->currentText();
        // Entries numbered 0 count as having no number and are passed over, so the first entry
        // with the same text and another number wins: with "Red" as 0 and "red" as 7, the text
        // "RED" gives 7. Without a match a link list falls back to its linked record, a plain list
        // to -1.
        for (int i = 0; i < m_p.combo->count(); ++i)
            if (m_p.combo->itemText(i).compare(shown, Qt::CaseInsensitive) == 0 && m_p.combo->itemData(i).toInt() != 0)
                return Variant(m_p.combo->itemData(i).toInt());
        return Variant(m_style == Style::LinkList ? m_link.dataId : -1);
    }
    case Style::Link: return Variant(m_link.dataId);
    case Style::Nothing: return Variant();
    default: return Variant(text());
    }
}

void FieldEditor::setValue(const Variant& value)
{
    switch (m_style) {
    case Style::YesNo:
    case Style::YesNoText: setText(value.isTrue() ? yesText() : noText()); break;
    // Only the record's number is kept; the text shown for it is left as it is and has to be
    // written with setText.
    case Style::Link: m_link.dataId = value.toLongOr(0); break;
    case Style::Nothing: break;
    default: setText(value.isNull() || value.isEmpty() ? QString() : value.toText()); break;
    }
}

void FieldEditor::setCellStyles(const cellstyle::CellStyles* styles)
{
    // The pointer is kept without ownership and read again by each setValid, so the styles must
    // outlive the editor or be replaced by null first.
    m_styles = styles;
    // Writes the same validity again, for the sake of repainting in the new colours.
    setValid(!m_invalid);
}

void FieldEditor::setValid(bool valid)
{
    // Kept even while there are no styles, so that setCellStyles can paint the right state later.
    // Without a Normal style the window colour stands in for its back colour.
    m_invalid = !valid;
    if (!m_styles)
        return;
    const auto normal = m_styles->find(QLatin1String(cellstyle::Normal));
    const uint32_t back = m_invalid ? m_styles->errorColor() : (normal ? normal->back : cellstyle::wincolor::Window);
    paintBack(m_p, cellstyle::fromWinColor(back));
}

QPixmap checkBoxImage(bool checked)
{
    // Drawn once by the style and kept: an empty box and a ticked one.
    static std::array<QPixmap, 2> pictures;
    // Each picture is drawn in the application style of its first use, and a later change of style
    // does not redraw it.
    QPixmap& picture = pictures[checked ? 1 : 0];
    if (picture.isNull()) {
        QStyle* style = QApplication::style();
        QStyleOptionButton option;
        option.rect = QRect(0, 0, style->pixelMetric(QStyle::PM_IndicatorWidth),
                            style->pixelMetric(QStyle::PM_IndicatorHeight));
        option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        picture = QPixmap(option.rect.size());
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
    }
    return picture;
}

void FieldEditor::setLocked(bool locked)
{
    m_p.text->setReadOnly(locked);
    m_p.memo->setReadOnly(locked);
    for (QComboBox* combo : {static_cast<QComboBox*>(m_p.combo), static_cast<QComboBox*>(m_p.tree),
                             static_cast<QComboBox*>(m_p.memoDrop)})
        if (combo->lineEdit())
            combo->lineEdit()->setReadOnly(locked);
}

bool FieldEditor::locked() const
{
    // The text box stands for all parts here, because setLocked writes its read-only flag whatever
    // the style.
    return m_p.text->isReadOnly();
}

bool FieldEditor::doUpdate()
{
    return m_cycle->update(m_style == Style::LinkList);
}

bool FieldEditor::cancelUpdate()
{
    m_cycle->forget();
    return true;
}

void FieldEditor::pressDots()
{
    if (m_style == Style::Script) {
        // Needs both the owning document and an opener; with either missing the press does
        // nothing.
        if (m_scriptOB && m_opener)
            m_opener(*m_scriptOB, m_p.text->text().trimmed());
    } else if (isLinkStyle(m_style)) {
        m_link.press(locked());
    }
}

void FieldEditor::comboChanged()
{
    // This test has to come first: putting the host's text back below changes the list and leads
    // here again, and the guard held by setText ends that second call at once.
    if (m_cycle->hostWriting())
        return;
    // A change the host refused to begin is not reported: the host's text comes back.
    if (!m_cycle->mayBegin(0)) {
        setText(m_hostText);
        return;
    }
    m_cycle->noteChange();
}

void FieldEditor::end(bool store)
{
    if (m_ended)
        return;
    // Set before the call, because finish may move the focus and so come back here through
    // focusLeft. It is not reset, so finish runs at most once in the life of an editor.
    m_ended = true;
    if (finish)
        finish(store);
}

void FieldEditor::focusArrived()
{
    // Focus moving between the editor's own parts arrives here too; only the first arrival after a
    // real leave counts as an entry, so the selection and a running edit survive such moves.
    if (!m_cycle->away)
        return;
    // Entering the control: its text all selected, nothing begun.
    m_cycle->away = false;
    // Cleared on its own, since forget resets only the begun and changed flags.
    m_cycle->noMatch = false;
    QWidget* in = innerOf(*this);
    if (auto* combo = qobject_cast<QComboBox*>(in); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (in == m_p.text)
        m_p.text->selectAll();
    else if (in == m_p.memo)
        m_p.memo->selectAll();
    m_cycle->forget();
}

void FieldEditor::focusLeft()
{
    // The focus going to the editor's own parts, the drop-down parts or a
    // window "..." opened keeps the edit.
    QWidget* now = QApplication::focusWidget();
    // Focus in another window counts as still inside, which covers a form that was opened from
    // here. No focus widget at all counts as having left, unless one of the drop-down parts is
    // open.
    const bool inside = now && (isAncestorOf(now) || now->window() != window());
    if (inside || m_p.tree->treeOpen() || m_p.memoDrop->memoOpen() || !isVisible())
        return;
    m_cycle->away = true;
    // doUpdate is true only for a refusal, which leaves the editor open. An unchanged text gives
    // false as well, so leaving without a change also ends the edit.
    if (!doUpdate())
        end(true);
}

bool FieldEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees an event before the part does. Only a key that fieldKey drops is held back;
    // focus events and clicks go on to the part, which still needs them for its cursor and
    // selection.
    switch (event->type()) {
    case QEvent::KeyPress:
        if (fieldKey(*this, watched, *static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::MouseButtonPress:
        // A click into the text begins the edit without asking.
        if (watched == m_p.text)
            m_cycle->markBegun();
        break;
    case QEvent::FocusIn: focusArrived(); break;
    case QEvent::FocusOut: focusLeft(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void FieldEditor::hideEvent(QHideEvent* event)
{
    // Hiding the editor closes the open tree with it; focusLeft does nothing for an editor that is
    // no longer visible, so no value is taken on this way.
    if (m_p.tree->treeOpen())
        m_p.tree->hidePopup();
    m_link.stopWaiting();
    QWidget::hideEvent(event);
}

void FieldEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

QSize FieldEditor::sizeHint() const
{
    // As high as the style's field and its button need.
    QWidget* in = innerOf(*this);
    // The Nothing style has no inner part, and the text box lends its height.
    int height = in ? in->sizeHint().height() : m_p.text->sizeHint().height();
    // isVisibleTo also holds while the editor itself is not shown yet, when its size may already
    // be asked for; isVisible would leave the button out then.
    if (m_p.dots->isVisibleTo(this))
        height = std::max(height, m_p.dots->sizeHint().height());
    return QSize(200, height);
}

void FieldEditor::layOut()
{
    const QRect r = rect();
    // The button is as wide as it is high (at most 18 pixels), for a script
    // one and a half times as wide, and never narrower than its caption.
    const int b = std::min(r.height(), 18);
    // A script row 24 high gives b = 18 and w = 27, if the caption needs no more. At a width of
    // 200 the button covers 173 to 198 and the field 0 to 171, with one pixel free between them.
    const int w = std::max(m_style == Style::Script ? b + b / 2 : b, m_p.dots->sizeHint().width() + 1);
    switch (m_style) {
    case Style::Script:
    case Style::Link:
    case Style::LinkText:
    case Style::Memo: {
        // The memo's button stands at its top, as high as a line's.
        const int high = m_style == Style::Memo ? std::min(r.height(), std::max(b, m_p.dots->sizeHint().height()))
                                                 : r.height();
        m_p.dots->setGeometry(r.width() - w, 0, w - 1, high);
        QWidget* field = m_style == Style::Memo ? static_cast<QWidget*>(m_p.memo) : m_p.text;
        // In a cell narrower than the button the field shrinks to width 0 instead of getting a
        // negative one.
        field->setGeometry(0, 0, std::max(0, r.width() - w - 1), r.height());
        break;
    }
    case Style::List:
    case Style::YesNo:
    case Style::LinkList: m_p.combo->setGeometry(r); break;
    case Style::Tree: m_p.tree->setGeometry(r); break;
    case Style::MemoDrop: m_p.memoDrop->setGeometry(r); break;
    default: m_p.text->setGeometry(r); break;
    }
}

// The one place that maps a style to its main part, for the focus proxy, the selection on entry
// and the size hint. It must agree with the parts setStyle shows and layOut places, so a new style
// has to be added in all three, and in text and setText.
QWidget* innerOf(const FieldEditor& e)
{
    switch (e.style()) {
    case Style::List:
    case Style::YesNo:
    case Style::LinkList: return e.comboBox();
    case Style::Tree: return e.treeCombo();
    case Style::Memo: return e.memoBox();
    case Style::MemoDrop: return e.memoCombo();
    case Style::Nothing: return nullptr;
    default: return e.textBox();
    }
}

}  // namespace qel::design
