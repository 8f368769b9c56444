/*
 * An editable combo box that shows short labels for data sources while keeping the full source
 * behind each. setSources() fills the list with labels and stores the sources as item data,
 * setSource() shows the label of one, and source() translates the shown text back.
 */
#include "client/shell/logon/datasourcebox.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtWidgets/QLineEdit>

namespace qel {

namespace {

// A database file: an absolute path (a server source has a "\", a
// connection string an "=").
bool isFile(const QString& source)
{
    return QDir::isAbsolutePath(source) && !source.contains(QLatin1Char('\\')) && !source.contains(QLatin1Char('='))
           && !QFileInfo(source).fileName().isEmpty();
}

}  // namespace

DataSourceBox::DataSourceBox(QWidget* parent) : QComboBox(parent)
{
    // The box has a line edit only once it is editable, so this has to precede the connection to
    // lineEdit() below.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // A choice from the list stands for its whole data source.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            setSource(itemData(index).toString());
    });
    // textEdited comes only from the user's typing; setSource() therefore refreshes the tip
    // itself.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { showTip(); });
}

QString DataSourceBox::shortName(const QString& source)
{
    return isFile(source) ? QFileInfo(source).fileName() : source;
}

void DataSourceBox::setSources(const QStringList& sources)
{
    clear();
    QHash<QString, int> named;
    // Names are counted first, without regard to case, so that every one of a set of equal names
    // gets its folder: /a/shop.db and /b/Shop.db show as "shop.db (/a)" and "Shop.db (/b)".
    for (const QString& s : sources)
        ++named[shortName(s).toCaseFolded()];
    for (const QString& s : sources) {
        QString label = shortName(s);
        if (named.value(label.toCaseFolded()) > 1 && label != s)
            label += QStringLiteral(" (") + QDir::toNativeSeparators(QFileInfo(s).path()) + QLatin1Char(')');
        addItem(label, s);
        setItemData(count() - 1, s, Qt::ToolTipRole);
    }
}

QStringList DataSourceBox::sources() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemData(i).toString();
    return out;
}

QString DataSourceBox::labelOf(const QString& source) const
{
    const int at = findData(source);
    return at >= 0 ? itemText(at) : shortName(source);
}

void DataSourceBox::setSource(const QString& source)
{
    m_source = source;
    setEditText(labelOf(source));
    showTip();
}

QString DataSourceBox::source() const
{
    const QString shown = currentText();
    // The remembered source holds only while its label is still shown; once the user types
    // something else, the text itself is the source.
    if (!m_source.isEmpty() && shown == labelOf(m_source))
        return m_source;
    return shown;
}

void DataSourceBox::showTip()
{
    setToolTip(source());
}

}  // namespace qel
