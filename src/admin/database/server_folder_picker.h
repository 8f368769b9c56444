// The server folder picker: the folders and files of the database server's
// machine as the server itself sees them (the data server's serverFolder),
// a tree opened lazily from "/", and the chosen path in an editable box. The
// backup and the restore dialog open it from their browse buttons for a
// database on a server. When the server does not let the login list its
// folders the picker says so and the path is typed. Its place on the screen
// is kept in the settings "SQLBrowser.Left", ".Top", ".Width", ".Height".
#pragma once

#include "components/dataserver/server/connection.h"

#include <QtWidgets/QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qel::admin {

class ServerFolderPicker : public QDialog {
    Q_OBJECT
public:
    explicit ServerFolderPicker(QWidget* parent = nullptr);
    ~ServerFolderPicker() override;

    // Keeps the connection and lists the top folder; false when the server
    // refused (the picker then says why and the path is typed).
    bool createTree(std::shared_ptr<ds::QELConnect> connection);

    // The path in the box; set: trimmed, the tree opened along it, and in
    // file mode its last part kept as the file name that a folder click
    // puts after the folder.
    QString text() const;
    void setText(const QString& path);
    bool fileMode() const { return m_fileMode; }
    void setFileMode(bool on) { m_fileMode = on; }
    QString fileName() const { return m_fileName; }
    // True after OK.
    bool result() const { return m_result; }

    QTreeWidget* tree() const { return m_tree; }
    QLineEdit* fileBox() const { return m_file; }
    QLabel* refusalLabel() const { return m_refusal; }
    QPushButton* okButton() const { return m_ok; }
    // The node of a path, nullptr when the tree does not hold it.
    QTreeWidgetItem* nodeOf(const QString& path) const;

    // OK, Cancel and the close box: the place saved, Result set.
    void done(int r) override;

private:
    void fill(QTreeWidgetItem* node);
    void openNode(QTreeWidgetItem* node);
    void follow(const QString& path);
    void chosen(QTreeWidgetItem* node);
    void savePlace() const;
    void restorePlace();

    std::shared_ptr<ds::QELConnect> m_connection;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_refusal = nullptr;
    QLineEdit* m_file = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_fileMode = false;
    bool m_result = false;
    bool m_following = false;
    QString m_fileName;
};

// The picker for the caller's box: shown modally over the owner with the
// preset path; the chosen path, or the preset unchanged when cancelled.
QString pickServerPath(QWidget* owner, const std::shared_ptr<ds::QELConnect>& connection, const QString& preset,
                       bool fileMode);

}  // namespace qel::admin
