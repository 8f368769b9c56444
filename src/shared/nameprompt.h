// The name prompt ("QELSave"): a one-line modal prompt for a name (or a
// folder), with OK enabled only while the box holds text. The caller sets
// the caption and the text, shows it modally and reads Result and
// NameToSave (exactly as typed).
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qel {

namespace nameprompt {
// What the label asks for.
enum class Kind : int16_t { Name = 0, Folder = 1 };
namespace textid {
constexpr int Name = 398;        // "name", shown in proper case
constexpr int Directory = 503;   // "Directory"
}  // namespace textid
}  // namespace nameprompt

class NamePrompt : public QDialog {
    Q_OBJECT
public:
    explicit NamePrompt(nameprompt::Kind kind = nameprompt::Kind::Name, QWidget* parent = nullptr);

    bool Result() const { return m_result; }
    QString NameToSave() const;
    void setNameToSave(const QString& text);
    // Names offered while typing (the names already in use).
    void setKnownNames(const QStringList& names);

    QLabel* label() const { return m_label; }
    QLineEdit* nameBox() const { return m_box; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    bool m_result = false;
    QLabel* m_label = nullptr;
    QLineEdit* m_box = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace qel
