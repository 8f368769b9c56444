// UniEdit: a text box with a drop-down button at its right edge, as a combo
// box draws it. The button opens the control's pop-up chooser (UniPopup, made
// with the control) over the current text; a confirmed chooser's result
// becomes the text. The button acts as a button does: it opens the chooser
// when the mouse is released over it after a press on it (moving off it
// before releasing opens nothing); F4 and Alt+Down in the text box open it
// from the keyboard. A disabled control ignores both.
#pragma once

#include <QtWidgets/QWidget>

class QLineEdit;

namespace qel::header {

class UniPopup;

class UniEdit : public QWidget {
    Q_OBJECT
public:
    explicit UniEdit(QWidget* parent = nullptr);
    ~UniEdit() override;

    int32_t PopMode() const;
    void setPopMode(int32_t mode);
    // The chooser, for the host to set it up.
    UniPopup* PopUp() const { return m_popup; }

    QString Text() const;
    void setText(const QString& text);
    bool Locked() const;
    void setLocked(bool on);
    int SelStart() const;
    void setSelStart(int start);
    int SelLength() const;
    void setSelLength(int length);
    QString SelText() const;
    void setSelText(const QString& text);
    QLineEdit* textBox() const { return m_edit; }

    // The button's place in the control.
    QRect buttonRect() const;
    // The mouse went down on the button and is still down; and is over it.
    bool buttonPressed() const { return m_pressed; }
    bool buttonHot() const { return m_hot; }

    // Opens the chooser over the text as the button does; true when the
    // chooser was confirmed (the text is then its result).
    bool openPopup();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The text changed (typed or set, or the chooser's result).
    void Change(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    int buttonWidth() const;
    int frameWidth() const;

    QLineEdit* m_edit = nullptr;
    UniPopup* m_popup = nullptr;
    bool m_pressed = false;
    bool m_hot = false;
};

}  // namespace qel::header
