#include "client/runtime/tracewindow.h"

#include "shared/appicons.h"
#include "shared/languagenotice.h"
#include "shared/qeltrace.h"
#include "shared/screenplace.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QPointer>
#include <QtCore/QTime>
#include <QtGui/QFontDatabase>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace qel {

namespace {
QPointer<frmDebug>& debugWindow()
{
    static QPointer<frmDebug> w;
    return w;
}
}  // namespace

frmDebug::frmDebug() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("frmDebug"));
    setWindowIcon(appicons::window(appicons::Window::Trace));
    // The title in the user's language, also after a change (the window may open before the logon knows it).
    const auto title = [this] { setWindowTitle(UIStrings::textOr(TitleText, QStringLiteral("Debug")).trimmed()); };
    title();
    LanguageNotice::follow(this, title);

    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("dbgLog"));
    m_log->setReadOnly(true);
    // Fixed-width letters keep the columns of the lines; a long line wraps
    // within the window, so all of it can be read without scrolling sideways.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (font().pointSizeF() > 0)
        fixed.setPointSizeF(font().pointSizeF());
    m_log->setFont(fixed);
    m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_log->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_log->setUndoRedoEnabled(false);

    // The text box fills the window's whole inner area.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_log);
    resize(480, 320);
}

frmDebug::~frmDebug()
{
    if (debugWindow() == this || debugWindow().isNull())
        QELTrace::setSink({});
}

frmDebug* frmDebug::instance()
{
    return debugWindow().data();
}

frmDebug* frmDebug::load()
{
    if (!debugWindow()) {
        debugWindow() = new frmDebug;
        QELTrace::setSink([](const QString& objectName, const QString& procName, const QString& comment, int32_t,
                             int) {
            try {
                TraceOutput(traceLineText(objectName, procName, comment));
            } catch (...) {
                // A failing trace line is dropped.
                qel::reportIgnoredError();
            }
        });
    }
    return debugWindow().data();
}

void frmDebug::unload()
{
    delete debugWindow().data();
    debugWindow() = nullptr;
    QELTrace::setSink({});
}

void frmDebug::toggle()
{
    if (frmDebug* w = instance())
        w->setVisible(!w->isVisible());
}

void frmDebug::enableTracing(int32_t mask)
{
    QELTrace::SetTraceFlags(mask);
    if (mask != 0) {
        frmDebug* w = load();
        w->placeFirst();
        w->show();
    }
}

QRect frmDebug::firstPlace(const QRect& over, const QSize& size)
{
    // A margin from the edges: the main window's status bar and frame stay
    // in view.
    constexpr int margin = 40;
    const QSize fits = size.boundedTo(over.size() - QSize(2 * margin, 2 * margin)).expandedTo(QSize(1, 1));
    return QRect(QPoint(over.right() - margin - fits.width() + 1, over.bottom() - margin - fits.height() + 1), fits);
}

void frmDebug::placeFirst()
{
    if (m_placed)
        return;
    m_placed = true;
    const QWidget* main = UIGlobal::mainWindow();
    QRect over = main && main->isVisible() ? main->geometry() : QRect();
    if (over.isEmpty())
        over = screenplace::availableAt(main ? main->geometry().center() : QPoint());
    if (over.isEmpty())
        return;
    screenplace::place(this, firstPlace(over, size()));
}

frmDebug* frmDebug::open()
{
    const int32_t mask = QELTrace::TraceFlags();
    enableTracing(mask != 0 ? mask : FullTrace);
    frmDebug* w = instance();
    w->placeFirst();
    if (QWidget* main = UIGlobal::mainWindow())
        standOver(main);
    w->showNormal();
    w->raise();
    w->activateWindow();
    return w;
}

void frmDebug::standOver(QWidget* owner)
{
    frmDebug* w = instance();
    if (!w || !owner || w->parentWidget() == owner)
        return;
    const bool shown = w->isVisible();
    const QPoint at = w->pos();
    // A tool window of the owner's: window managers keep it above its owner;
    // where it was, on the screen.
    w->setParent(owner, Qt::Tool);
    screenplace::moveTo(w, at);
    if (shown)
        w->show();
}

void frmDebug::TraceOutput(const QString& text)
{
    if (UIGlobal::developmentMode())
        return;
    if (frmDebug* w = instance())
        w->AddLog(QTime::currentTime().toString(QLatin1String(TimeFormat)) + QLatin1Char(' ') + text.trimmed());
}

QString frmDebug::traceLineText(const QString& objectName, const QString& procName, const QString& comment)
{
    QString line = objectName + QLatin1Char('.') + procName;
    if (!comment.isEmpty())
        line += QStringLiteral(": ") + comment;
    return line;
}

void frmDebug::AddLog(const QString& text)
{
    QTextDocument* doc = m_log->document();
    QTextCursor at(doc);
    at.movePosition(QTextCursor::Start);
    at.insertText(text.trimmed() + QLatin1Char('\n'));
    // Each line ends with a line break, so the last block is empty: keep
    // MaxLines lines and that empty end.
    if (doc->blockCount() > MaxLines + 1) {
        QTextCursor cut(doc->findBlockByNumber(MaxLines));
        cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
    }
}

}  // namespace qel
