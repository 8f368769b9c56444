/*
 * Keeps a named entry and its terms in step with a list of saved ones. Typing terms sets
 * m_needsCheck, which puts the Check button in the place of Save until the receiver of
 * checkDescription accepts them. m_id is the saved entry the boxes show, and editing the name or
 * the terms resets it to 0. Saved entries must be added before setId or setDefaultId can refer to
 * them. Text set by the page itself runs under m_filling, so that it is not taken for typing.
 */
#include "client/design/formprops/filterpage.h"

#include "client/design/formprops/pagecaption.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::design {

FilterPage::FilterPage(QWidget* parent)
    : QWidget(parent),
      m_active(new QGroupBox(this)),
      m_nameLabel(new QLabel(m_active)),
      m_name(new QLineEdit(m_active)),
      m_save(new QPushButton(m_active)),
      m_check(new QPushButton(m_active)),
      m_termsLabel(new QLabel(m_active)),
      m_terms(new QPlainTextEdit(m_active)),
      m_fault(new QLabel(m_active)),
      m_savedBox(new QGroupBox(this)),
      m_saved(new QComboBox(m_savedBox)),
      m_select(new QPushButton(m_savedBox)),
      m_setDefault(new QPushButton(m_savedBox)),
      m_default(new QLineEdit(m_savedBox))
{
    auto* active = new QGridLayout(m_active);
    active->addWidget(m_nameLabel, 0, 0, 1, 2);
    active->addWidget(m_name, 1, 0);
    active->addWidget(m_save, 1, 1);
    // Shares the cell with Save; refreshSaveButtons shows one of the two at a time.
    active->addWidget(m_check, 1, 1);
    active->addWidget(m_termsLabel, 2, 0, 1, 2);
    active->addWidget(m_terms, 3, 0, 1, 2);
    active->addWidget(m_fault, 4, 0, 1, 2);
    active->setColumnStretch(0, 1);
    m_fault->setWordWrap(true);
    m_fault->setStyleSheet(QStringLiteral("color: #b00000"));
    m_fault->hide();
    // Tab moves on to the next control instead of putting a tab character into the terms.
    m_terms->setTabChangesFocus(true);

    auto* saved = new QGridLayout(m_savedBox);
    saved->addWidget(m_saved, 0, 0);
    saved->addWidget(m_select, 0, 1);
    saved->addWidget(m_setDefault, 1, 1);
    saved->addWidget(m_default, 1, 0);
    saved->setColumnStretch(0, 1);
    m_default->setReadOnly(true);
    m_default->setEnabled(false);

    auto* page = new QVBoxLayout(this);
    page->addWidget(m_active, 1);
    page->addWidget(m_savedBox);

    m_check->hide();
    m_save->setEnabled(false);
    m_select->setEnabled(false);
    m_setDefault->setEnabled(false);

    // textEdited fires for typing only, so setText in setId and onSelect leaves m_id alone.
    // textChanged below fires for both, hence the m_filling guard.
    connect(m_name, &QLineEdit::textEdited, this, &FilterPage::onNameEdited);
    connect(m_terms, &QPlainTextEdit::textChanged, this, &FilterPage::onTermsChanged);
    connect(m_check, &QPushButton::clicked, this, &FilterPage::onCheck);
    connect(m_save, &QPushButton::clicked, this, &FilterPage::onSave);
    connect(m_select, &QPushButton::clicked, this, &FilterPage::onSelect);
    connect(m_setDefault, &QPushButton::clicked, this, &FilterPage::onSetDefault);
    connect(m_saved, &QComboBox::currentIndexChanged, this, [this] { m_saved->setToolTip(m_saved->currentText()); });
}

void FilterPage::setLabel(const QString& key, const QString& text)
{
    setPageCaption({{"active", m_active},
                    {"name", m_nameLabel},
                    {"descr", m_termsLabel},
                    {"saved", m_savedBox},
                    {"btnsave", m_save},
                    {"btncheck", m_check},
                    {"btnselect", m_select},
                    {"btnsetdefault", m_setDefault}},
                   key, text);
}

// Names are compared without regard to case, so "Open" is refused when "open" is listed. False
// means that nothing was added.
bool FilterPage::add2Saved(const QString& name, int32_t id)
{
    if (m_names.contains(id) || m_saved->findText(name, Qt::MatchFixedString) >= 0)
        return false;
    m_saved->addItem(name, id);
    m_names.insert(id, name);
    refreshSelectButtons();
    return true;
}

// Empties the list of saved entries as well, so they must be added again afterwards; m_limited is
// kept.
void FilterPage::clear()
{
    m_id = 0;
    m_defaultId = 0;
    m_filling = true;
    m_name->clear();
    m_terms->clear();
    m_filling = false;
    m_needsCheck = false;
    m_changed = false;
    m_default->clear();
    m_saved->clear();
    m_names.clear();
    showFault(QString());
    refreshSaveButtons();
    refreshSelectButtons();
}

// Loads an entry as the starting state, so changed() is false afterwards, unlike after onSelect.
// ID 0 also asks for its terms through queryDescription, with an empty name.
void FilterPage::setId(int32_t id)
{
    if (id != 0 && !m_names.contains(id))
        return;
    m_name->setText(id == 0 ? QString() : m_names.value(id));
    m_id = id;
    QString terms;
    Q_EMIT queryDescription(id, terms);
    setTerms(terms);
    m_needsCheck = false;
    m_changed = false;
    refreshSaveButtons();
}

// An ID that is not in the list leaves the default as it was.
void FilterPage::setDefaultId(int32_t id)
{
    const int index = m_saved->findData(id);
    if (index < 0)
        return;
    m_saved->setCurrentIndex(index);
    m_defaultId = id;
    m_default->setText(m_saved->itemText(index));
}

QString FilterPage::description() const
{
    return m_terms->toPlainText();
}

void FilterPage::setLimited(bool on)
{
    m_limited = on;
    refreshSelectButtons();
}

void FilterPage::showFault(const QString& text)
{
    m_fault->setText(text);
    m_fault->setVisible(!text.isEmpty());
}

void FilterPage::setTerms(const QString& text)
{
    m_filling = true;
    m_terms->setPlainText(text);
    m_filling = false;
}

// Save needs both terms and a name, Check needs terms only. stateChanged goes out on each call,
// even when the validity is the same as before.
void FilterPage::refreshSaveButtons()
{
    m_save->setVisible(!m_needsCheck);
    m_check->setVisible(m_needsCheck);
    const bool hasTerms = !description().isEmpty();
    m_check->setEnabled(hasTerms);
    m_save->setEnabled(hasTerms && !m_name->text().isEmpty());
    Q_EMIT stateChanged(!m_needsCheck);
}

void FilterPage::refreshSelectButtons()
{
    // A single entry with an empty name offers no choice, so the buttons stay off; that blank
    // entry plus one named entry turns them on.
    const bool usable = m_saved->count() > 1 || (m_saved->count() == 1 && !m_saved->itemText(0).isEmpty());
    m_select->setEnabled(usable);
    m_setDefault->setEnabled(usable && !m_limited);
}

int32_t FilterPage::chosenId() const
{
    // With nothing current the first entry counts; an empty list gives 0, because missing item
    // data converts to 0.
    const int index = m_saved->currentIndex() < 0 ? 0 : m_saved->currentIndex();
    return m_saved->itemData(index).toInt();
}

void FilterPage::onNameEdited()
{
    // Under another name this is no longer the saved entry, so onSave hands over ID 0.
    m_id = 0;
    refreshSaveButtons();
}

void FilterPage::onTermsChanged()
{
    if (!m_filling) {
        // Emptied terms need no check, so clearing the box makes the page valid again.
        m_needsCheck = !description().isEmpty();
        m_id = 0;
        m_changed = true;
        showFault(QString());
    }
    refreshSaveButtons();
}

void FilterPage::onCheck()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString terms = description();
    // Starts as refused: the terms pass only if a receiver clears the flag. onSetDefault starts
    // the other way round.
    bool cancel = true;
    Q_EMIT checkDescription(terms, cancel);
    QApplication::restoreOverrideCursor();
    m_needsCheck = cancel;
    if (cancel) {
        m_terms->setFocus();
        QApplication::beep();
    }
    m_changed = true;
    refreshSaveButtons();
}

void FilterPage::onSave()
{
    QString name = m_name->text();
    QString terms = description();
    int32_t id = m_id;
    // The receiver may change all three arguments; the name it returns is the one listed.
    Q_EMIT saveCurrent(name, terms, id);
    // An ID that comes back as 0 or unchanged adds nothing. From m_id 0, an answer of 17 lists the
    // entry and makes 17 the current ID.
    if (id != 0 && id != m_id) {
        add2Saved(name, id);
        m_id = id;
    }
}

void FilterPage::onSelect()
{
    const int32_t id = chosenId();
    if (id != 0) {
        m_name->setText(m_saved->currentText());
        QString terms;
        Q_EMIT queryDescription(id, terms);
        setTerms(terms);
    } else {
        // The blank entry empties both boxes without asking for terms, whereas setId(0) does ask.
        m_name->clear();
        setTerms(QString());
    }
    // Saved terms count as checked, but picking them is a change of the form, so m_changed is
    // raised.
    m_id = id;
    m_needsCheck = false;
    m_changed = true;
    showFault(QString());
    refreshSaveButtons();
}

void FilterPage::onSetDefault()
{
    const int32_t id = chosenId();
    // The choice stands unless a receiver sets cancel; then the old default and its text remain.
    bool cancel = false;
    Q_EMIT setDefault(id, cancel);
    if (!cancel) {
        m_defaultId = id;
        m_default->setText(m_saved->itemText(m_saved->findData(id)));
    }
}

}  // namespace qel::design
