// The combo boxes of the field editor: GatedCombo asks its host before its
// list or drop-down part opens (the field editor asks BeforeEdit there);
// MemoCombo shows a multi-line text by its first line and drops down the
// whole text to edit (Ctrl+Enter takes the first line into the box and
// closes, Esc closes). dropDownRect places a drop-down part under a box, or
// above it when it would reach below the screen.
#pragma once

#include <QtWidgets/QComboBox>

#include <functional>

class QFrame;
class QPlainTextEdit;

namespace qel::design {

// Where a drop-down part as high as `height` opens for a box at `box` (screen
// co-ordinates): one pixel under its bottom, or with its bottom one pixel
// above the box's top when it would reach below `screen`; one pixel wider
// than the box on each side, and at least minWidth wide.
QRect dropDownRect(const QRect& box, int height, const QRect& screen, int minWidth = 0);
// The same for a widget on its screen.
QRect dropDownRectOf(const QWidget& box, int height, int minWidth = 0);

class GatedCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    // Asked before the list or the drop-down part opens; false keeps it shut.
    std::function<bool()> beforeDrop;
    void showPopup() override;

protected:
    bool mayDrop() const { return !beforeDrop || beforeDrop(); }
};

class MemoCombo : public GatedCombo {
    Q_OBJECT
public:
    explicit MemoCombo(QWidget* parent = nullptr);
    ~MemoCombo() override;

    QPlainTextEdit* memo() const { return m_memo; }
    // The whole text: the memo's; writing it shows its first line in the box.
    QString text() const;
    void setText(const QString& text);
    bool memoOpen() const;
    void showPopup() override;
    void hidePopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* m_popup;
    QPlainTextEdit* m_memo;
};

// The first line of a multi-line text, blanks around it removed.
QString firstLineOf(const QString& text);

}  // namespace qel::design
