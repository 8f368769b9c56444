// The memo editor: a resizable dialog over a multi-line text, for memo
// cells and field descriptions. The caller sets the caption, the text, the
// font kind and whether the text may be changed; Esc and Ctrl+F4 cancel.
// The dialog keeps its size and place in the user settings ("MELeft",
// "METop", "MEWidth", "MEHeight", twips) and never opens smaller than its
// minimum or beyond the screen.
#pragma once

#include <QtCore/QRect>
#include <QtWidgets/QDialog>

class QPlainTextEdit;
class QPushButton;

namespace qel::header {

// The smallest size of the editor, in twips.
constexpr int MemoMinWidthTwips = 3285;
constexpr int MemoMinHeightTwips = 1800;

// The place a stored place and size take on a screen (all in twips): the
// size within the minimum and the screen, moved left and up until the
// right and bottom edges are on the screen.
QRect fitMemoPlace(const QRect& stored, const QSize& screen);

class MemoEditor : public QDialog {
    Q_OBJECT
public:
    explicit MemoEditor(QWidget* parent = nullptr);
    ~MemoEditor() override;

    QString Text() const;
    void setText(const QString& text);
    bool FixedFont() const { return m_fixed; }
    void setFixedFont(bool on);
    bool Locked() const { return m_locked; }
    void setLocked(bool on);
    bool Canceled() const { return m_canceled; }
    QPlainTextEdit* memo() const { return m_memo; }
    QPushButton* okButton() const { return m_ok; }

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void savePlace();

    QPlainTextEdit* m_memo = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_fixed = false;
    bool m_locked = false;
    bool m_canceled = true;
};

}  // namespace qel::header
