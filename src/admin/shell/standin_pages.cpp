/*
 * Provides an empty page and a page whose label tells which database is open. Both pass 0 for the
 * events they hear, so beyond the opening of a database they are told nothing. The label is
 * therefore written again whenever the page is shown, besides at load and on a change of language.
 */
#include "admin/shell/standin_pages.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_texts.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace qel::admin {

EmptyPage::EmptyPage(QWidget* parent) : AdminPage(0, parent) {}

DatabaseInfoPage::DatabaseInfoPage(AdminDatabase& db, QWidget* parent) : AdminPage(0, parent), m_db(db)
{
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lblDatabase"));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_label);
    layout->addStretch(1);
    // Comes last because it writes to m_label, which must exist by then.
    setLanguage();
}

QString DatabaseInfoPage::text() const
{
    return m_label->text();
}

void DatabaseInfoPage::setLanguage()
{
    m_label->setText(m_db.isOpen() ? adminText(admintext::OpenDatabase, {m_db.displayName()})
                                   : adminText(admintext::NoDatabaseOpen));
}

void DatabaseInfoPage::showEvent(QShowEvent* event)
{
    // Catches a database closed since the last showing, as load does not run for that.
    setLanguage();
    AdminPage::showEvent(event);
}

}  // namespace qel::admin
