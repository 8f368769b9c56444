// The program's message box. Every question and notice of the programs goes
// through QELMsgBox: the program's own buttons with captions in the user's
// language, the standard icons, a prompt the user can select and copy, and
// two special button sets for the error dialog. In silent mode nothing is
// shown: the prompt and the default answer go to the silent-mode log.
#pragma once

#include "shared/qelbug.h"

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qel {

// Answers of the box (the standard message-box result codes).
namespace answer {
constexpr int32_t None = 0;   // nothing was chosen
constexpr int32_t OK = 1;
constexpr int32_t Cancel = 2;
constexpr int32_t Abort = 3;
constexpr int32_t Retry = 4;
constexpr int32_t Ignore = 5;
constexpr int32_t Yes = 6;
constexpr int32_t No = 7;
}  // namespace answer

// The style word of the box: one button set, one icon and the default
// button, added together (msgstyle::YesNo | msgstyle::Question |
// msgstyle::Default2).
namespace msgstyle {
constexpr int32_t OKOnly = 0;
constexpr int32_t OKCancel = 1;
constexpr int32_t AbortRetryIgnore = 2;
constexpr int32_t YesNoCancel = 3;
constexpr int32_t YesNo = 4;
constexpr int32_t RetryCancel = 5;
constexpr int32_t ButtonSet = 0x7;       // the bits of the button set
constexpr int32_t Critical = 0x10;
constexpr int32_t Question = 0x20;
constexpr int32_t Exclamation = 0x30;
constexpr int32_t Information = 0x40;
constexpr int32_t Icon = 0xF0;           // the bits of the icon
constexpr int32_t Default2 = 0x100;      // the second button is the default
constexpr int32_t Default3 = 0x200;
constexpr int32_t Default4 = 0x300;
constexpr int32_t DefaultButton = 0x300; // the bits of the default button
// Yes and No with the question icon, No the default: a question whose
// careless Enter changes nothing.
constexpr int32_t AskYesNo = YesNo | Question | Default2;
}  // namespace msgstyle

// Context values with a meaning of their own (any other non-zero value adds
// a "&Help" button).
namespace msgctx {
constexpr int32_t Report = -1;      // adds the problem report button
constexpr int32_t ErrorSet = -2;    // Close QEL, Cancel, Ignore, Report
constexpr int32_t ChoiceSet = -3;   // the three choice texts, then Close QEL
}  // namespace msgctx

// UIGlobal.QELMsgBox: asks the user and returns the answer (0 when nothing
// was chosen). Buttons is the style word (msgstyle::). Helpfile is accepted
// and not used.
int32_t QELMsgBox(const QString& prompt, int32_t buttons = 0, const QString& title = QString(),
                  const QString& helpfile = QString(), int32_t context = 0);

// Answers QELMsgBox without showing the box (prompt, style, title ->
// answer); for tests. Empty: the box is shown.
using MsgBoxAnswerer = std::function<int32_t(const QString& prompt, int32_t buttons, const QString& title)>;
void setMsgBoxAnswerer(MsgBoxAnswerer answerer);

// The captions the box shows on its buttons and its check box.
enum class MsgCaption {
    OK, Cancel, Abort, Retry, Ignore, Yes, No, Help, DontDisplay,
    // Only the client's error and choice sets show these.
    Report, CloseQel, ChoiceExecute, ChoiceContinue, ChoiceSearch,
};

// Where the box takes its captions, in the program's language. Each program
// has its own text table: the administration program puts its own source in
// place. Empty: the client's table (UIStrings).
using MsgCaptionSource = std::function<QString(MsgCaption caption)>;
void setMsgCaptionSource(MsgCaptionSource source);
// A caption from that source, for the program's other boxes (the input box).
QString msgCaption(MsgCaption which);

class frmMsgBox : public QDialog {
    Q_OBJECT
public:
    // Sizes in pixels. Buttons are at least ButtonWidth x ButtonHeight and
    // grow, all alike, to the widest caption.
    static constexpr int ButtonWidth = 75;
    static constexpr int ButtonHeight = 23;
    static constexpr int Margin = 14;
    static constexpr int ButtonGap = 6;
    static constexpr int IconSize = 32;
    static constexpr int MaxLabelWidth = 500;
    static constexpr int MaxLabelHeight = 400;
    static constexpr int ScrollGap = 4;   // between a scrolling prompt's text and its scroll bar
    // What the window frame takes beyond the client area (the form size
    // includes it; the dialog's client area does not).
    static constexpr int FrameWidth = 6;
    static constexpr int FrameHeight = 30;

    enum class IconKind { None, Critical, Question, Exclamation, Information };
    enum class PromptKind { Label, Text, ScrollingText };

    struct ButtonInfo {
        QString name;      // "cmdYes", "cmdNo", "cmdCancel" or "cmdHelp"
        QString caption;
        int32_t answer = 0;
        int position = 0;  // 1-based place in the row
    };

    // The layout computed by Prepare, in pixels, relative to the client area.
    struct Layout {
        int labelWidth = 0;       // the prompt's box (with the scroll bar when it scrolls)
        int labelHeight = 0;
        bool wrapped = false;     // the prompt is wrapped at word boundaries, at MaxLabelWidth
                                  // or at its widest word
        bool scrolling = false;   // the prompt scrolls in whole lines within MaxLabelHeight
        int iconArea = 0;
        int contentWidth = 0;
        int contentHeight = 0;
        int buttonCount = 0;      // buttons in the row, the fourth included
        int buttonWidth = 0;      // every button of the row
        int buttonHeight = 0;
        int rowWidth = 0;
        int formWidth = 0;        // window size including the frame
        int formHeight = 0;
        int firstLeft = 0;
        int buttonTop = 0;
        int iconTop = 0;
        QRect labelRect;
        QRect checkBoxRect;       // empty when the check box is not shown
        QSize clientSize() const { return {formWidth - FrameWidth, formHeight - FrameHeight}; }
    };

    explicit frmMsgBox(QWidget* parent = nullptr);
    ~frmMsgBox() override;

    // Sets up the buttons, texts and layout before the box is shown.
    void Prepare(const QString& prompt, int32_t buttons, const QString& title, const QString& helpfile,
                 int32_t context, bool showDontDisplay);

    // The answer chosen; 0 until a button that closes the box is chosen.
    int32_t Clicked() const { return m_clicked; }
    // The check box for not showing the dialog again (only when asked for).
    bool DontDisplay() const;

    // What Prepare set up.
    int32_t styleWord() const { return m_style; }   // with the icon added by default
    QString prompt() const { return m_prompt; }
    IconKind iconKind() const { return m_iconKind; }
    PromptKind promptKind() const;
    const Layout& layout() const { return m_layout; }
    int helpPosition() const { return m_helpPosition; }
    bool reportMode() const { return m_reportMode; }
    // The buttons of the row, in row order.
    std::vector<ButtonInfo> rowButtons() const;
    QRect buttonRect(const QString& name) const;
    // The button that Enter in the prompt text moves the focus to; empty
    // when none.
    QString defaultButtonName() const { return m_defaultButtonName; }
    // The button that the default-button bits choose when the box becomes
    // active; empty when they choose none.
    QString activationButtonName() const;
    // The button that has the focus when the box opens: the one above, else
    // the default button name, else the first button of the row.
    QString initialFocusName() const;
    // The answer of the button that Esc presses; 0 when Esc does nothing.
    int32_t escapeAnswer() const;

    QPushButton* button(const QString& name) const;
    QLabel* promptLabel() const { return m_lblPrompt; }
    QPlainTextEdit* promptText() const { return m_txtPrompt; }
    QPlainTextEdit* promptScrollText() const { return m_txtPromptS; }
    QCheckBox* dontDisplayBox() const { return m_chkDontDisplay; }

    // The prompt without CR LF pairs at its start and end.
    static QString trimPrompt(const QString& prompt);
    // The answer of the default button in silent mode.
    static int32_t silentAnswer(int32_t buttons);

    // Esc: presses the Cancel button where the set has one; otherwise the
    // box stays open.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Btn {
        QPushButton* widget = nullptr;
        QString name;
        int32_t tag = 0;
        int position = 0;   // 0: hidden
    };

    void setButton(Btn& b, const QString& caption, int32_t tag, int position);
    void computeLayout(const QString& displayText, bool showDontDisplay);
    // The widest prompt the screen can show beside the icon.
    int widestPrompt() const;
    void activate();
    void choose(Btn& b);
    bool handleTypedKey(const QString& text);
    Btn* buttonByName(const QString& name);
    const Btn* buttonByName(const QString& name) const;

    QELBug m_bug;
    Btn m_buttons[4];   // cmdYes, cmdNo, cmdCancel, cmdHelp
    QLabel* m_lblPrompt = nullptr;
    QPlainTextEdit* m_txtPrompt = nullptr;
    QPlainTextEdit* m_txtPromptS = nullptr;
    QCheckBox* m_chkDontDisplay = nullptr;

    int32_t m_clicked = 0;
    int32_t m_style = 0;
    int m_set = 0;            // button set 0..5
    bool m_replacedSet = false;
    int m_helpPosition = 0;
    bool m_reportMode = false;
    bool m_escape = false;    // Esc presses cmdCancel
    IconKind m_iconKind = IconKind::None;
    QString m_prompt;
    QString m_defaultButtonName;
    Layout m_layout;
    bool m_activated = false;
};

}  // namespace qel
