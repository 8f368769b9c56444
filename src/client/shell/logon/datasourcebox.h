// The logon window's data-source box: an editable list of the data sources
// logged on to before. A database file shows as its file name (the whole
// path in the tool tip), so a long path does not show only its tail; other
// sources (a server's "server\database", a connection string) show as they
// are. Two files of the same name show their folders too. What the logon
// uses is source(): the whole data source of the entry shown, or the text
// typed over it.
#pragma once

#include <QtWidgets/QComboBox>

namespace qel {

class DataSourceBox : public QComboBox {
    Q_OBJECT
public:
    explicit DataSourceBox(QWidget* parent = nullptr);

    // The history: one entry per data source, in this order.
    void setSources(const QStringList& sources);
    // The data source of every entry, in order.
    QStringList sources() const;

    // Shows a data source (an entry of the list or another one).
    void setSource(const QString& source);
    // The data source the box stands for: the one shown, else what was typed.
    QString source() const;

    // How a data source shows: a database file as its file name, anything
    // else as it is.
    static QString shortName(const QString& source);

private:
    QString labelOf(const QString& source) const;
    void showTip();

    QString m_source;   // the data source whose label the edit shows
};

}  // namespace qel
