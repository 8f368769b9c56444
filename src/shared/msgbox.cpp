#include "shared/msgbox.h"

#include "platform/error.h"
#include "platform/secrets.h"
#include "shared/failuretext.h"
#include "shared/settings.h"
#include "shared/uidesktop.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtCore/QRegularExpression>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QTextLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace qel {

// Own namespace: the library is built as one unity source.
namespace mbox {
namespace {

// The client's text ids of the captions. The choice captions are the
// program's own rows (the list's 633..635 carry stray letters and no access
// keys).
int clientTextId(MsgCaption caption)
{
    switch (caption) {
    case MsgCaption::OK: return 642;
    case MsgCaption::Cancel: return 638;
    case MsgCaption::Abort: return 637;
    case MsgCaption::Retry: return 643;
    case MsgCaption::Ignore: return 640;
    case MsgCaption::Yes: return 644;
    case MsgCaption::No: return 641;
    case MsgCaption::Help: return 639;
    case MsgCaption::DontDisplay: return 646;
    case MsgCaption::Report: return 645;
    case MsgCaption::CloseQel: return 636;
    case MsgCaption::ChoiceExecute: return 1061;
    case MsgCaption::ChoiceContinue: return 1062;
    case MsgCaption::ChoiceSearch: return 1063;
    }
    return 0;
}

enum BtnIndex { IdxYes = 0, IdxNo = 1, IdxCancel = 2, IdxHelp = 3 };

constexpr int32_t ReportTag = -1;
constexpr int32_t FileAccessError = 75;

MsgCaptionSource& captionSource()
{
    static MsgCaptionSource source;
    return source;
}

QString caption(MsgCaption which)
{
    const MsgCaptionSource& source = captionSource();
    return source ? source(which) : UIStrings::GetUIString(clientTextId(which));
}

// Lines of the prompt as the widgets show them (Qt breaks lines at LF).
QString displayText(const QString& prompt)
{
    QString s = prompt;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// A locked, borderless, multi-line text box that shows the prompt.
QPlainTextEdit* makePromptBox(QWidget* parent, const QString& name, bool scrolling)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setFrameShape(QFrame::NoFrame);
    box->setContentsMargins(0, 0, 0, 0);
    box->document()->setDocumentMargin(0);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(scrolling ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WordWrap);
    // The box looks like the form around it, not like an input field.
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    box->setPalette(pal);
    box->hide();
    return box;
}

// The height of plain text laid out as a QPlainTextEdit lays it out: each
// line a paragraph, wrapped at `width` (0: not wrapped), leading included.
qreal plainTextHeight(const QString& text, const QFont& font, int width, QTextOption::WrapMode wrap)
{
    QTextOption option;
    option.setWrapMode(width > 0 ? wrap : QTextOption::NoWrap);
    qreal height = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width > 0 ? width : 1e6);
            height += line.height();
            if (line.leading() < 0)
                height += std::ceil(line.leading());
        }
        layout.endLayout();
    }
    return height;
}

// The widest paragraph of plain text, not wrapped.
int plainTextWidth(const QString& text, const QFontMetricsF& fm)
{
    qreal widest = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(paragraph));
    return int(std::ceil(widest));
}

// The widest word of the text: the prompt is never narrower, so wrapping
// breaks lines only between words.
int widestWord(const QString& text, const QFontMetricsF& fm)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    qreal widest = 0;
    for (const QString& word : text.split(blanks, Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    return int(std::ceil(widest));
}

// What a push button takes beyond its text in the current style.
int buttonPadding(const QPushButton* button)
{
    // Measured on a wide text, where no minimum width of the style applies.
    constexpr int wide = 1000;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.features = button->autoDefault() ? QStyleOptionButton::AutoDefaultButton : QStyleOptionButton::None;
    const QSize size = button->style()->sizeFromContents(QStyle::CT_PushButton, &option,
                                                         QSize(wide, button->fontMetrics().height()), button);
    return std::max(0, size.width() - wide);
}

// Opens the box in the program-wide bookkeeping for the time of one
// question, and releases the form on every way out.
class OpenBox {
public:
    OpenBox() : m_previousOpen(UIGlobal::msgBoxOpen())
    {
        ++UIGlobal::modalDepth();
        UIGlobal::msgBoxOpen() = true;
    }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
    ~OpenBox()
    {
        try {
            if (form) {
                form->hide();
                delete form.data();
            }
        } catch (...) {
            qel::reportIgnoredError();
        }
        --UIGlobal::modalDepth();
        UIGlobal::msgBoxOpen() = m_previousOpen;
    }

    QPointer<frmMsgBox> form;

private:
    bool m_previousOpen;
};

void writeSilentLog(const QString& prompt, int32_t result)
{
    const QString user = QELSettings::instance().User();
    const QStringList lines{UIGlobal::logHeaderLine(user),
                            QStringLiteral("MsgBox:") + hideSecrets(prompt) + QStringLiteral(" [Default action:")
                                + QString::number(result) + QLatin1Char(']')};
    if (!UIGlobal::appendLines(UIGlobal::silentLogPath(), lines))
        raise(FileAccessError, QStringLiteral("UIGlobal.QELMsgBox"));
}

}  // namespace
}  // namespace mbox

// ---------------------------------------------------------------- QELMsgBox

namespace mbox {
MsgBoxAnswerer& answerer()
{
    static MsgBoxAnswerer a;
    return a;
}
}  // namespace mbox

void setMsgBoxAnswerer(MsgBoxAnswerer answerer)
{
    mbox::answerer() = std::move(answerer);
}

QString msgCaption(MsgCaption which)
{
    return mbox::caption(which);
}

void setMsgCaptionSource(MsgCaptionSource source)
{
    mbox::captionSource() = std::move(source);
}

int32_t QELMsgBox(const QString& rawPrompt, int32_t buttons, const QString& title, const QString& helpfile,
                  int32_t context)
{
    // Failures in the words of the database or the system are told in the
    // user's language (the error log and the problem report keep them raw).
    const QString prompt = failure::explained(rawPrompt);
    if (mbox::answerer())
        return mbox::answerer()(prompt, buttons, title);
    Proc p(Proc::Module, QStringLiteral("UIGlobal.QELMsgBox"));
    p.setErrorAction(action::GoOn);
    // The answer lives outside the body so that a failing later step (or the
    // shut-down error at the top level) does not lose what the user chose.
    int32_t result = answer::None;
    p.run([&] {
        if (UIGlobal::silentMode()) {
            p.step([&] { result = frmMsgBox::silentAnswer(buttons); });
            p.step([&] { mbox::writeSilentLog(rawPrompt, result); });
            return;
        }

        mbox::OpenBox box;
        // The box stands over the window the user works in (UIGlobal::boxOwner).
        QPointer<QWidget> owner;
        bool minimised = false;
        p.step([&] {
            const QWidget* mainWindow = UIGlobal::mainWindow();
            minimised = mainWindow && mainWindow->isMinimized();
            if (!minimised)
                owner = UIGlobal::boxOwner();
        });
        const bool owned = owner && !minimised;

        p.setErrorNumber(0);
        p.step([&] {
            box.form = new frmMsgBox(owned ? owner.data() : nullptr);
            box.form->Prepare(prompt, buttons, title, helpfile, context, false);
        });
        // A box that could not be set up may lack the buttons to close it.
        if (p.ErrorNumber() != 0 || !box.form)
            return;

        if (minimised) {
            // The box stands on its own while the main window is minimised;
            // the caller waits here for the answer.
            p.step([&] {
                box.form->setModal(false);
                box.form->show();
                while (box.form && box.form->isVisible()) {
                    QELDoEvents();
                    if (box.form && box.form->isVisible())
                        QThread::msleep(10);
                }
                if (box.form)
                    result = box.form->Clicked();
            });
            return;
        }

        p.step([&] {
            box.form->exec();
            if (box.form)
                result = box.form->Clicked();
        });
        if (owned) {
            // An error that arrived while the box was open was cancelled for
            // the box's sake; the operation behind the box goes on.
            BugState& st = QELBug::state();
            if (st.NestedErrorCancel) {
                st.NestedErrorCancel = false;
                st.LocalTopRequest = false;
                st.CancelPending = false;
            }
        }
        p.step([&] { p.RaiseShutdownError(); });
    });
    return result;
}

// ---------------------------------------------------------------- frmMsgBox

frmMsgBox::frmMsgBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    m_bug.Register(QStringLiteral("frmMsgBox"));
    setObjectName(QStringLiteral("frmMsgBox"));
    setWindowTitle(QStringLiteral("QEL"));
    setSizeGripEnabled(false);

    static const char* const names[4] = {"cmdYes", "cmdNo", "cmdCancel", "cmdHelp"};
    for (int i = 0; i < 4; ++i) {
        Btn& b = m_buttons[i];
        b.name = QString::fromLatin1(names[i]);
        b.widget = new QPushButton(this);
        b.widget->setObjectName(b.name);
        b.widget->setAutoDefault(true);
        b.widget->hide();
        b.widget->installEventFilter(this);
        connect(b.widget, &QPushButton::clicked, this, [this, i] {
            Proc p(m_bug, QStringLiteral("frmMsgBox.") + m_buttons[i].name + QStringLiteral("_Click"), Proc::LocalTop);
            p.run([&] { choose(m_buttons[i]); });
        });
    }

    m_lblPrompt = new QLabel(this);
    m_lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    m_lblPrompt->setTextFormat(Qt::PlainText);
    // A question can be selected and copied like every other prompt.
    m_lblPrompt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_lblPrompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblPrompt->hide();
    m_lblPrompt->installEventFilter(this);

    m_txtPrompt = mbox::makePromptBox(this, QStringLiteral("txtPrompt"), false);
    m_txtPromptS = mbox::makePromptBox(this, QStringLiteral("txtPromptS"), true);
    m_txtPrompt->installEventFilter(this);
    m_txtPromptS->installEventFilter(this);

    m_chkDontDisplay = new QCheckBox(this);
    m_chkDontDisplay->setObjectName(QStringLiteral("chkDontDisplay"));
    m_chkDontDisplay->hide();
    m_chkDontDisplay->installEventFilter(this);
}

frmMsgBox::~frmMsgBox() = default;

bool frmMsgBox::DontDisplay() const
{
    return !m_chkDontDisplay->isHidden() && m_chkDontDisplay->isChecked();
}

QString frmMsgBox::trimPrompt(const QString& prompt)
{
    static const QLatin1String crlf("\r\n");
    QString s = prompt;
    while (s.startsWith(crlf))
        s.remove(0, 2);
    while (s.endsWith(crlf))
        s.chop(2);
    return s;
}

int32_t frmMsgBox::silentAnswer(int32_t buttons)
{
    const bool second = (buttons & msgstyle::Default2) != 0;
    const bool third = (buttons & msgstyle::Default3) != 0;
    switch (buttons & msgstyle::ButtonSet) {
    case msgstyle::OKCancel:
        return second ? answer::Cancel : answer::OK;
    case msgstyle::AbortRetryIgnore:
        return second ? answer::Retry : third ? answer::Ignore : answer::Abort;
    case msgstyle::YesNoCancel:
        return second ? answer::No : third ? answer::Cancel : answer::Yes;
    case msgstyle::YesNo:
        return second ? answer::No : answer::Yes;
    case msgstyle::RetryCancel:
        return second ? answer::Cancel : answer::Retry;
    default:
        return answer::OK;
    }
}

void frmMsgBox::setButton(Btn& b, const QString& text, int32_t tag, int position)
{
    b.widget->setText(text);
    b.tag = tag;
    b.position = position;
}

void frmMsgBox::Prepare(const QString& prompt, int32_t buttons, const QString& title, const QString& helpfile,
                        int32_t context, bool showDontDisplay)
{
    Q_UNUSED(helpfile);
    m_style = buttons;
    m_set = buttons & msgstyle::ButtonSet;
    if (m_set > msgstyle::RetryCancel)
        m_set = msgstyle::OKOnly;
    for (Btn& b : m_buttons) {
        b.tag = 0;
        b.position = 0;
    }

    // The button set.
    Btn& yes = m_buttons[mbox::IdxYes];
    Btn& no = m_buttons[mbox::IdxNo];
    Btn& cancel = m_buttons[mbox::IdxCancel];
    Btn& help = m_buttons[mbox::IdxHelp];
    int count = 0;
    switch (m_set) {
    case msgstyle::OKCancel:
        setButton(yes, mbox::caption(MsgCaption::OK), answer::OK, 1);
        setButton(cancel, mbox::caption(MsgCaption::Cancel), answer::Cancel, 2);
        m_escape = true;
        m_defaultButtonName = yes.name;
        count = 2;
        break;
    case msgstyle::AbortRetryIgnore:
        setButton(yes, mbox::caption(MsgCaption::Abort), answer::Abort, 1);
        setButton(no, mbox::caption(MsgCaption::Retry), answer::Retry, 2);
        setButton(cancel, mbox::caption(MsgCaption::Ignore), answer::Ignore, 3);
        m_escape = false;
        m_defaultButtonName.clear();
        count = 3;
        break;
    case msgstyle::YesNoCancel:
        setButton(yes, mbox::caption(MsgCaption::Yes), answer::Yes, 1);
        setButton(no, mbox::caption(MsgCaption::No), answer::No, 2);
        setButton(cancel, mbox::caption(MsgCaption::Cancel), answer::Cancel, 3);
        m_escape = true;
        m_defaultButtonName.clear();
        count = 3;
        break;
    case msgstyle::YesNo:
        setButton(yes, mbox::caption(MsgCaption::Yes), answer::Yes, 1);
        setButton(no, mbox::caption(MsgCaption::No), answer::No, 2);
        m_escape = false;
        m_defaultButtonName.clear();
        count = 2;
        break;
    case msgstyle::RetryCancel:
        setButton(no, mbox::caption(MsgCaption::Retry), answer::Retry, 1);
        setButton(cancel, mbox::caption(MsgCaption::Cancel), answer::Cancel, 2);
        m_escape = true;
        m_defaultButtonName.clear();
        count = 2;
        break;
    default:
        setButton(yes, mbox::caption(MsgCaption::OK), answer::OK, 1);
        m_escape = false;
        m_defaultButtonName = yes.name;
        count = 1;
        break;
    }
    const int32_t iconBits = m_style & msgstyle::Icon;
    if (m_set == msgstyle::OKOnly && iconBits == 0)
        m_style += msgstyle::Information;
    else if (m_set == msgstyle::YesNo && iconBits == 0)
        m_style += msgstyle::Question;

    // The fourth button.
    m_replacedSet = false;
    m_reportMode = false;
    m_helpPosition = 0;
    const bool client = UIGlobal::programKind() == ProgramKind::Client;
    if (context != 0 && client && (context == msgctx::ErrorSet || context == msgctx::ChoiceSet)) {
        // The replaced sets always hold three buttons, whatever set the
        // style names; the fourth button follows them.
        m_replacedSet = true;
        m_escape = false;
        if (context == msgctx::ErrorSet) {
            setButton(yes, mbox::caption(MsgCaption::CloseQel), answer::Abort, 1);
            setButton(no, mbox::caption(MsgCaption::Cancel), answer::Cancel, 2);
            setButton(cancel, mbox::caption(MsgCaption::Ignore), answer::Ignore, 3);
            setButton(help, mbox::caption(MsgCaption::Report), mbox::ReportTag, 4);
            m_reportMode = true;
        } else {
            setButton(yes, mbox::caption(MsgCaption::ChoiceExecute), answer::Yes, 1);
            setButton(no, mbox::caption(MsgCaption::ChoiceContinue), answer::No, 2);
            setButton(cancel, mbox::caption(MsgCaption::ChoiceSearch), answer::Cancel, 3);
            setButton(help, mbox::caption(MsgCaption::CloseQel), answer::Abort, 4);
        }
        count = 3;
        m_helpPosition = 4;
    } else if (context == msgctx::Report && client) {
        m_helpPosition = count + 1;
        setButton(help, mbox::caption(MsgCaption::Report), mbox::ReportTag, m_helpPosition);
        m_reportMode = true;
    } else if (context != 0) {
        // A help button that does nothing when pressed.
        m_helpPosition = count + 1;
        setButton(help, mbox::caption(MsgCaption::Help), 0, m_helpPosition);
    }
    for (const Btn& b : m_buttons)
        b.widget->setVisible(b.position > 0);

    if (showDontDisplay)
        m_chkDontDisplay->setText(mbox::caption(MsgCaption::DontDisplay));

    // The prompt as given; only line breaks around it are dropped.
    m_prompt = trimPrompt(prompt);
    const QString shown = mbox::displayText(m_prompt);
    m_lblPrompt->setText(shown);
    m_txtPrompt->setPlainText(shown);
    m_txtPromptS->setPlainText(shown);

    switch (m_style & msgstyle::Icon) {
    case msgstyle::Critical:
        m_iconKind = IconKind::Critical;
        break;
    case msgstyle::Question:
        m_iconKind = IconKind::Question;
        break;
    case msgstyle::Exclamation:
        m_iconKind = IconKind::Exclamation;
        break;
    case msgstyle::Information:
        m_iconKind = IconKind::Information;
        break;
    default:
        m_iconKind = IconKind::None;
        break;
    }

    // Captions from the text tables may start with a blank.
    if (!title.trimmed().isEmpty())
        setWindowTitle(title.trimmed());
    computeLayout(shown, showDontDisplay);
}

void frmMsgBox::computeLayout(const QString& shown, bool showDontDisplay)
{
    Layout& L = m_layout;
    L = Layout();
    const bool question = (m_style & msgstyle::Icon) == msgstyle::Question;
    const QFontMetricsF fm(font());

    // The prompt's natural size, as the widget that shows it lays it out.
    m_lblPrompt->setWordWrap(false);
    m_lblPrompt->setText(shown);
    int labelWidth = question ? m_lblPrompt->sizeHint().width() : mbox::plainTextWidth(shown, fm);
    QTextOption::WrapMode wrap = QTextOption::WordWrap;
    auto heightAt = [&](int width) {
        if (question)
            return width > 0 ? m_lblPrompt->heightForWidth(width) : m_lblPrompt->sizeHint().height();
        return int(std::ceil(mbox::plainTextHeight(shown, font(), width, wrap)));
    };
    int labelHeight = heightAt(0);
    if (labelWidth > MaxLabelWidth) {
        // Wrapped at word boundaries only: the prompt is as wide as its
        // widest word, within what the screen can show.
        const int word = mbox::widestWord(shown, fm) + 1;
        labelWidth = std::clamp(word, int(MaxLabelWidth), std::max(int(MaxLabelWidth), widestPrompt()));
        if (word > labelWidth)
            wrap = QTextOption::WrapAtWordBoundaryOrAnywhere;   // a word wider than the screen
        m_lblPrompt->setWordWrap(true);
        labelHeight = heightAt(labelWidth);
        L.wrapped = true;
    }
    int boxWidth = labelWidth;
    if (labelHeight > MaxLabelHeight) {
        // The scrolling box shows whole lines only, beside its scroll bar.
        L.scrolling = true;
        const qreal line = mbox::plainTextHeight(QStringLiteral("X"), m_txtPromptS->font(), 0, wrap);
        labelHeight = int(std::ceil(std::floor(MaxLabelHeight / line) * line));
        boxWidth = labelWidth + ScrollGap + m_txtPromptS->verticalScrollBar()->sizeHint().width();
    }
    // The text boxes wrap where the measure wrapped, nowhere else.
    m_txtPrompt->setLineWrapMode(L.wrapped ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m_txtPrompt->setWordWrapMode(wrap);
    m_txtPromptS->setWordWrapMode(wrap);
    L.labelWidth = boxWidth;
    L.labelHeight = labelHeight;

    // Buttons as wide as the widest caption needs, never below the standard size.
    L.buttonWidth = ButtonWidth;
    L.buttonHeight = ButtonHeight;
    L.buttonCount = 0;
    for (const Btn& b : m_buttons) {
        if (b.position == 0)
            continue;
        ++L.buttonCount;
        QString text = b.widget->text();
        text.remove(QLatin1Char('&'));
        // The style's padding and the width of a letter, so that a long
        // caption does not touch the button's edges.
        const QFontMetricsF bfm(b.widget->font());
        const int needed = int(std::ceil(bfm.horizontalAdvance(text) + bfm.averageCharWidth()))
            + mbox::buttonPadding(b.widget);
        L.buttonWidth = std::max(L.buttonWidth, needed);
        L.buttonHeight = std::max(L.buttonHeight, b.widget->sizeHint().height());
    }

    const bool icon = m_iconKind != IconKind::None;
    L.iconArea = icon ? IconSize + Margin : 0;
    L.contentWidth = L.iconArea + boxWidth;
    L.contentHeight = icon ? std::max(labelHeight, int(IconSize)) : labelHeight;
    L.rowWidth = L.buttonCount * L.buttonWidth + std::max(0, L.buttonCount - 1) * ButtonGap;

    int labelLeft = Margin;
    int labelTop = Margin;
    L.iconTop = 0;
    if (icon) {
        labelLeft = Margin + L.iconArea;
        if (IconSize > labelHeight) {
            L.iconTop = Margin;
            labelTop = Margin + (IconSize - labelHeight) / 2;
        } else {
            labelTop = Margin;
            L.iconTop = Margin + (L.contentHeight - IconSize) / 2;
        }
    }

    // The check box stands at the row's left when the row is wider, else at
    // the margin (under the prompt when one button stands alone); the box
    // grows to hold it.
    int innerWidth = std::max(L.contentWidth, L.rowWidth);
    QSize check;
    int checkExtra = 0;
    if (showDontDisplay) {
        check = m_chkDontDisplay->sizeHint();
        checkExtra = std::max(2 * int(Margin), check.height() + Margin / 2);
        const int checkIndent = L.buttonCount > 1 ? 0 : labelLeft - Margin;
        innerWidth = std::max(innerWidth, checkIndent + check.width());
    }
    // The box is wide enough for its whole title.
    innerWidth = std::max(innerWidth, titleBarWidth(this, windowTitle()) - 2 * int(Margin));
    L.formWidth = innerWidth + 2 * Margin + FrameWidth;
    L.formHeight = L.contentHeight + L.buttonHeight + 3 * Margin + FrameHeight + checkExtra;
    L.firstLeft = Margin + (innerWidth - L.rowWidth) / 2;

    L.labelRect = QRect(labelLeft, labelTop, boxWidth, labelHeight);
    m_lblPrompt->setGeometry(L.labelRect);
    m_txtPrompt->setGeometry(L.labelRect);
    m_txtPromptS->setGeometry(L.labelRect);

    L.buttonTop = 2 * Margin + L.contentHeight;
    if (showDontDisplay) {
        const int left = L.buttonCount == 1 ? labelLeft : check.width() <= L.rowWidth ? L.firstLeft : int(Margin);
        L.checkBoxRect = QRect(left, L.buttonTop, check.width(), check.height());
        m_chkDontDisplay->setGeometry(L.checkBoxRect);
        L.buttonTop += checkExtra;
    }
    m_chkDontDisplay->setVisible(showDontDisplay);

    for (const Btn& b : m_buttons) {
        if (b.position > 0)
            b.widget->setGeometry(L.firstLeft + (b.position - 1) * (L.buttonWidth + ButtonGap), L.buttonTop,
                                  L.buttonWidth, L.buttonHeight);
    }

    const PromptKind kind = promptKind();
    m_lblPrompt->setVisible(kind == PromptKind::Label);
    m_txtPrompt->setVisible(kind == PromptKind::Text);
    m_txtPromptS->setVisible(kind == PromptKind::ScrollingText);

    setFixedSize(L.clientSize());
}

int frmMsgBox::widestPrompt() const
{
    const QScreen* s = screen();
    if (!s)
        return MaxLabelWidth;
    const int iconArea = m_iconKind != IconKind::None ? IconSize + Margin : 0;
    return s->availableGeometry().width() - 2 * Margin - iconArea - FrameWidth
        - m_txtPromptS->verticalScrollBar()->sizeHint().width();
}

frmMsgBox::PromptKind frmMsgBox::promptKind() const
{
    // A question shows in the label unless it had to be cut: then it needs
    // the scroll bar like any other long prompt.
    if (m_layout.scrolling)
        return PromptKind::ScrollingText;
    if ((m_style & msgstyle::Icon) == msgstyle::Question)
        return PromptKind::Label;
    return PromptKind::Text;
}

std::vector<frmMsgBox::ButtonInfo> frmMsgBox::rowButtons() const
{
    std::vector<ButtonInfo> row;
    for (const Btn& b : m_buttons)
        if (b.position > 0)
            row.push_back({b.name, b.widget->text(), b.tag, b.position});
    std::sort(row.begin(), row.end(), [](const ButtonInfo& a, const ButtonInfo& b) { return a.position < b.position; });
    return row;
}

QRect frmMsgBox::buttonRect(const QString& name) const
{
    const Btn* b = buttonByName(name);
    return b && b->position > 0 ? b->widget->geometry() : QRect();
}

frmMsgBox::Btn* frmMsgBox::buttonByName(const QString& name)
{
    for (Btn& b : m_buttons)
        if (b.name == name)
            return &b;
    return nullptr;
}

const frmMsgBox::Btn* frmMsgBox::buttonByName(const QString& name) const
{
    for (const Btn& b : m_buttons)
        if (b.name == name)
            return &b;
    return nullptr;
}

QPushButton* frmMsgBox::button(const QString& name) const
{
    const Btn* b = buttonByName(name);
    return b ? b->widget : nullptr;
}

QString frmMsgBox::activationButtonName() const
{
    const bool threeButtons = m_replacedSet || m_set == msgstyle::AbortRetryIgnore || m_set == msgstyle::YesNoCancel;
    switch (m_style & msgstyle::DefaultButton) {
    case msgstyle::Default2:
        if (m_helpPosition == 2)
            return m_buttons[mbox::IdxHelp].name;
        if (threeButtons || m_set == msgstyle::YesNo)
            return m_buttons[mbox::IdxNo].name;
        if (m_set == msgstyle::OKCancel || m_set == msgstyle::RetryCancel)
            return m_buttons[mbox::IdxCancel].name;
        break;
    case msgstyle::Default3:
        if (m_helpPosition == 3)
            return m_buttons[mbox::IdxHelp].name;
        if (threeButtons)
            return m_buttons[mbox::IdxCancel].name;
        break;
    case msgstyle::Default4:
        if (m_helpPosition == 4)
            return m_buttons[mbox::IdxHelp].name;
        break;
    default:
        break;
    }
    return QString();
}

int32_t frmMsgBox::escapeAnswer() const
{
    return m_escape ? m_buttons[mbox::IdxCancel].tag : 0;
}

QString frmMsgBox::initialFocusName() const
{
    const QString chosen = activationButtonName();
    if (!chosen.isEmpty())
        return chosen;
    // Without a chosen default the named default button, else the first
    // button of the row, takes the focus.
    const Btn* target = buttonByName(m_defaultButtonName);
    if (!target || target->position == 0) {
        target = nullptr;
        for (const Btn& b : m_buttons)
            if (b.position > 0 && (!target || b.position < target->position))
                target = &b;
    }
    return target ? target->name : QString();
}

void frmMsgBox::activate()
{
    const QString chosen = activationButtonName();
    if (!chosen.isEmpty())
        m_defaultButtonName = chosen;
    if (QPushButton* b = button(initialFocusName()))
        b->setFocus(Qt::ActiveWindowFocusReason);
}

void frmMsgBox::choose(Btn& b)
{
    if (b.position == 0)
        return;
    if (b.tag == mbox::ReportTag) {
        // The problem report of the last handled error; the box stays open.
        if (UIGlobal::hooks().reportLastError)
            UIGlobal::hooks().reportLastError();
        return;
    }
    if (b.tag == 0)
        return;   // the help button does nothing
    m_clicked = b.tag;
    hide();
}

bool frmMsgBox::handleTypedKey(const QString& text)
{
    if (text.size() != 1 || !text.at(0).isPrint())
        return false;
    const QString mark = QLatin1Char('&') + text;
    for (const ButtonInfo& info : rowButtons()) {
        if (!info.caption.contains(mark, Qt::CaseInsensitive))
            continue;
        Proc p(m_bug, QStringLiteral("frmMsgBox.Form_KeyPress"), Proc::LocalTop);
        p.setErrorAction(action::Quiet);
        p.run([&] { choose(*buttonByName(info.name)); });
        return true;
    }
    return false;
}

void frmMsgBox::keyPressEvent(QKeyEvent* event)
{
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        && handleTypedKey(event->text()))
        return;
    QDialog::keyPressEvent(event);
}

bool frmMsgBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (watched == m_txtPrompt || watched == m_txtPromptS || watched == m_lblPrompt) {
            const Btn* b = buttonByName(m_defaultButtonName);
            if (b && b->position > 0)
                b->widget->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // Enter on the check box chooses nothing.
        return watched == m_chkDontDisplay;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    return handleTypedKey(key->text());
}

void frmMsgBox::reject()
{
    if (m_escape)
        choose(m_buttons[mbox::IdxCancel]);
}

void frmMsgBox::closeEvent(QCloseEvent* event)
{
    // Without a close box the window closes only through a button, Esc
    // where the set has Cancel, or when the program itself is closing.
    const BugState& st = QELBug::state();
    if (st.ShuttingDown || st.Closing) {
        hide();
        event->accept();
        return;
    }
    QDialog::closeEvent(event);
}

void frmMsgBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_activated)
        return;
    m_activated = true;
    if (QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        const QSize outer(m_layout.formWidth, m_layout.formHeight);
        move(area.center() - QPoint(outer.width() / 2, outer.height() / 2));
    }
    activate();
    // The box takes the keyboard at once, also when it stands on its own.
    raise();
    activateWindow();
}

void frmMsgBox::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QStyle::StandardPixmap which;
    switch (m_iconKind) {
    case IconKind::Critical:
        which = QStyle::SP_MessageBoxCritical;
        break;
    case IconKind::Question:
        which = QStyle::SP_MessageBoxQuestion;
        break;
    case IconKind::Exclamation:
        which = QStyle::SP_MessageBoxWarning;
        break;
    case IconKind::Information:
        which = QStyle::SP_MessageBoxInformation;
        break;
    default:
        return;
    }
    const QIcon icon = style()->standardIcon(which, nullptr, this);
    QPainter painter(this);
    icon.paint(&painter, QRect(Margin, m_layout.iconTop, IconSize, IconSize));
}

}  // namespace qel
