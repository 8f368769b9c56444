// The memo editor: a resizable dialog over a multi-line text, for the memo
// cells of grids and headers and for field descriptions. The caller sets
// the caption (the field's caption as the user reads it), the text, the font
// kind and whether the text may be changed, and places it over the cell it
// edits; Esc and Ctrl+F4 cancel. The dialog keeps its size and place in the
// user settings ("MELeft", "METop", "MEWidth", "MEHeight", twips), opens at
// the stored size, never smaller than its minimum, and always with its whole
// frame, the title bar first, on the screen.
#pragma once

#include <QtCore/QRect>
#include <QtWidgets/QDialog>

class QPlainTextEdit;
class QPushButton;

namespace qel {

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

    // Puts the editor over the cell it edits (the cell in screen
    // coordinates): its frame's top left corner at the cell's, kept on the
    // screen.
    void placeOver(const QRect& cell);

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A title set by the caller (the field's caption) widens the editor to show it whole.
    void changeEvent(QEvent* event) override;

private:
    void savePlace();

    QPlainTextEdit* m_memo = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_fixed = false;
    bool m_locked = false;
    bool m_canceled = true;
};

}  // namespace qel
