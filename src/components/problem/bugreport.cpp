/*
 * Composes a plain-text problem report from a set of data fields, shows it in a dialog and saves
 * it to a file. The fields can also be read and set by name through a member table, whose
 * accessors are templates over pointers to the data members. Preview and saved file come from the
 * same composing function, which reads the fields anew at each call. The dialog works on the
 * caller's report object, not on a copy: an edit of the description is stored there first and the
 * preview is then rebuilt from it. Labels and dialog texts left empty fall back to English.
 */
#include "components/problem/bugreport.h"

#include "platform/error.h"
#include "platform/secrets.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace qel {

namespace {

QString normaliseLineEnds(QString text)
{
    // The pairs must go first: replacing single '\r' first would turn "\r\n" into two line ends.
    // "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The last part of a text file, starting at a line, as text.
QString fileTail(const QString& path, int maxBytes)
{
    // A file that cannot be opened gives empty text, and the report then leaves out the log
    // section.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = f.size();
    bool cut = false;
    if (size > maxBytes) {
        // A file of 1000 bytes with a limit of 300 is read from byte 700.
        f.seek(size - maxBytes);
        cut = true;
    }
    QByteArray bytes = f.read(maxBytes);
    if (cut) {
        // The cut can fall inside a line or even inside a UTF-8 character, so everything up to the
        // first line end is dropped. A piece without a line end gives nothing.
        const qsizetype nl = bytes.indexOf('\n');
        bytes = nl < 0 ? QByteArray() : bytes.mid(nl + 1);
    }
    return QString::fromUtf8(bytes);
}

QString orDefault(const QString& text, const char* fallback)
{
    // Null and empty text count the same, so setting a caption to "" brings the English one back.
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// The field is a template argument, so each field gets a function of its own whose address fits
// the member table. The cast is unchecked: it relies on the table being handed out by QELBugReport
// objects alone.
template <QString QELBugReport::Data::*F>
Variant getText(Object& o, Args&)
{
    return static_cast<QELBugReport&>(o).data().*F;
}

template <QString QELBugReport::Data::*F>
void setText(Object& o, Args&, const Variant& v)
{
    static_cast<QELBugReport&>(o).data().*F = v.toText();
}

template <int32_t QELBugReport::Data::*F>
Variant getLong(Object& o, Args&)
{
    return Variant::fromLong(static_cast<QELBugReport&>(o).data().*F);
}

template <int32_t QELBugReport::Data::*F>
void setLong(Object& o, Args&, const Variant& v)
{
    static_cast<QELBugReport&>(o).data().*F = v.toLong();
}

// One row of the label table: the name used to address the label, and the text shown when no other
// was given. A row's position is its enum value, so a label has to be added at the same place in
// both.
struct LabelText {
    const char* name;
    const char* english;
};

// In the order of QELBugReport::Label.
constexpr LabelText kLabels[] = {
    {"Title", "QEL problem report"},
    {"Created", "Created"},
    {"Kind", "Kind"},
    {"KindError", "Error report"},
    {"KindUser", "Problem reported by the user"},
    {"KindCritical", "Critical error"},
    {"User", "User"},
    {"Version", "Version"},
    {"ProcessId", "Process id"},
    {"Database", "Database"},
    {"Error", "Error"},
    {"Source", "Source"},
    {"ErrorText", "Error text"},
    {"Description", "What the user was doing"},
    {"Actions", "Last actions"},
    {"CallStack", "Call stack"},
    {"OpenWindows", "Open windows"},
    {"System", "System"},
    {"CrashRecord", "Crash record"},
    {"ErrorLog", "Error log %1 (last part)"},
};
// Checks the number of rows but not their order; two swapped rows would still compile.
static_assert(std::size(kLabels) == QELBugReport::LabelCount);

// The label a member argument names; raises 5 for an unknown name.
QELBugReport::Label labelOf(const Args& args)
{
    // A call without an argument searches for the empty name, which matches no row and so ends in
    // the raise below.
    const QString name = args.empty() ? QString() : args[0].toText();
    for (std::size_t i = 0; i < std::size(kLabels); ++i)
        if (name.compare(QLatin1String(kLabels[i].name), Qt::CaseInsensitive) == 0)
            return QELBugReport::Label(i);
    raise(err::InvalidProcedureCall, QStringLiteral("QELBugReport.Label"), QStringLiteral("No label ") + name);
}

std::function<QString(const QString&)>& fileChooser()
{
    // Empty until setFileChooser() fills it; while it is empty, saveReport() opens the file
    // dialog. The caller gets a reference so that it can replace the stored function.
    static std::function<QString(const QString&)> chooser;
    return chooser;
}

}  // namespace

// ---------------------------------------------------------------- QELBugReport

QELBugReport::QELBugReport() = default;

QString QELBugReport::labelName(Label label)
{
    return QLatin1String(kLabels[std::size_t(label)].name);
}

QString QELBugReport::englishLabel(Label label)
{
    return QString::fromUtf8(kLabels[std::size_t(label)].english);
}

QString QELBugReport::label(Label which) const
{
    // Labels given by the caller sit in an array parallel to the English table; an empty entry
    // means not given.
    const QString& given = m_data.labels[std::size_t(which)];
    return given.isEmpty() ? englishLabel(which) : given;
}

const MemberTable* QELBugReport::memberTable() const
{
    using D = Data;
    // Built at the first call and shared by all reports, so the accessors take the object as an
    // argument and capture nothing. Properties fill the getter and setter places; methods leave
    // those null and give a call function after them. ReportText has a getter and no setter.
    static const MemberTable table(QStringLiteral("QELBugReport"), {
        {QStringLiteral("ErrNum"), &getLong<&D::ErrNum>, &setLong<&D::ErrNum>},
        {QStringLiteral("ErrSource"), &getText<&D::ErrSource>, &setText<&D::ErrSource>},
        {QStringLiteral("ErrText"), &getText<&D::ErrText>, &setText<&D::ErrText>},
        {QStringLiteral("User"), &getText<&D::User>, &setText<&D::User>},
        {QStringLiteral("Version"), &getText<&D::Version>, &setText<&D::Version>},
        {QStringLiteral("pType"), &getLong<&D::pType>, &setLong<&D::pType>},
        {QStringLiteral("Actions"), &getText<&D::Actions>, &setText<&D::Actions>},
        {QStringLiteral("CallStack"), &getText<&D::CallStack>, &setText<&D::CallStack>},
        {QStringLiteral("OpenForms"), &getText<&D::OpenForms>, &setText<&D::OpenForms>},
        {QStringLiteral("HWInfo"), &getText<&D::HWInfo>, &setText<&D::HWInfo>},
        {QStringLiteral("hApp"), &getLong<&D::hApp>, &setLong<&D::hApp>},
        {QStringLiteral("Database"), &getText<&D::Database>, &setText<&D::Database>},
        {QStringLiteral("DBType"), &getText<&D::DBType>, &setText<&D::DBType>},
        {QStringLiteral("LogFilePath"), &getText<&D::LogFilePath>, &setText<&D::LogFilePath>},
        {QStringLiteral("CrashLog"), &getText<&D::CrashLog>, &setText<&D::CrashLog>},
        {QStringLiteral("Description"), &getText<&D::Description>, &setText<&D::Description>},
        {QStringLiteral("DateFormat"), &getText<&D::DateFormat>, &setText<&D::DateFormat>},
        {QStringLiteral("Caption"), &getText<&D::Caption>, &setText<&D::Caption>},
        {QStringLiteral("IntroText"), &getText<&D::IntroText>, &setText<&D::IntroText>},
        {QStringLiteral("DescriptionLabel"), &getText<&D::DescriptionLabel>, &setText<&D::DescriptionLabel>},
        {QStringLiteral("SaveCaption"), &getText<&D::SaveCaption>, &setText<&D::SaveCaption>},
        {QStringLiteral("CloseCaption"), &getText<&D::CloseCaption>, &setText<&D::CloseCaption>},
        {QStringLiteral("SavedText"), &getText<&D::SavedText>, &setText<&D::SavedText>},
        {QStringLiteral("SaveFailedText"), &getText<&D::SaveFailedText>, &setText<&D::SaveFailedText>},
        {QStringLiteral("Label"),
         [](Object& o, Args& a) -> Variant { return static_cast<QELBugReport&>(o).label(labelOf(a)); },
         [](Object& o, Args& a, const Variant& v) {
             // An unknown name raises before the assignment, so the index lies inside the array.
             static_cast<QELBugReport&>(o).data().labels[std::size_t(labelOf(a))] = v.toText();
         }},
        {QStringLiteral("ReportText"),
         [](Object& o, Args&) -> Variant { return static_cast<QELBugReport&>(o).ReportText(); }},
        {QStringLiteral("SaveAs"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // Without an argument the path is empty, and SaveAs() answers False without touching
             // a file.
             return static_cast<QELBugReport&>(o).SaveAs(a.empty() ? QString() : a[0].toText());
         }},
        {QStringLiteral("Show"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant {
             static_cast<QELBugReport&>(o).Show();
             return Variant();
         }},
    });
    return &table;
}

QString QELBugReport::ReportText() const
{
    const Data& d = m_data;
    QString out;
    // Drops a field without a value together with its label, so the report shows no bare "User:"
    // line.
    auto line = [&](Label name, const QString& value) {
        if (!value.isEmpty())
            out += label(name) + QStringLiteral(": ") + value + QLatin1Char('\n');
    };
    // Line ends at the end of the body are cut and one is put back, so sections stand one blank
    // line apart whatever the source ended with. A body of blanks alone is left out with its
    // title. The trimmed copy serves just for that test, so the indent of the first line survives.
    auto section = [&out](const QString& title, const QString& body) {
        QString text = normaliseLineEnds(body);
        while (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        if (text.trimmed().isEmpty())
            return;
        out += QLatin1Char('\n') + title + QStringLiteral(":\n") + text + QLatin1Char('\n');
    };

    out += label(Label::Title) + QLatin1Char('\n');
    line(Label::Created, d.Created.toString(d.DateFormat));
    static const Label kinds[] = {Label::KindError, Label::KindUser, Label::KindCritical};
    // 0, 1 and 2 select the three kinds by position. Another value, such as 7, is printed as its
    // number, and the range check keeps it from indexing past the array.
    line(Label::Kind, d.pType >= 0 && d.pType <= 2 ? label(kinds[d.pType]) : QString::number(d.pType));
    line(Label::User, d.User);
    line(Label::Version, d.Version);
    if (d.hApp != 0)
        line(Label::ProcessId, QString::number(d.hApp));
    // The type is an addition in brackets to the database name; without a name it is not shown.
    if (!d.Database.isEmpty())
        line(Label::Database,
             d.DBType.isEmpty() ? d.Database : d.Database + QStringLiteral(" (") + d.DBType + QLatin1Char(')'));
    // A number or a text is enough to bring in the error part; a source alone is not.
    if (d.ErrNum != 0 || !d.ErrText.isEmpty()) {
        // Object errors as 0x...; the signed form beside it is what scripts see.
        QString number = errorNumberText(d.ErrNum);
        // 0x800405A0 gets " (-2147220064)" added; a positive number such as 5 stays alone.
        if (d.ErrNum < 0)
            number += QStringLiteral(" (") + QString::number(d.ErrNum) + QLatin1Char(')');
        line(Label::Error, number);
        line(Label::Source, normaliseLineEnds(d.ErrSource));
        section(label(Label::ErrorText), d.ErrText);
    }
    section(label(Label::Description), d.Description);
    section(label(Label::Actions), d.Actions);
    section(label(Label::CallStack), d.CallStack);
    section(label(Label::OpenWindows), d.OpenForms);
    section(label(Label::System), d.HWInfo);
    section(label(Label::CrashRecord), d.CrashLog);
    // The file is read anew at each call, so the dialog reads the log's end again at every edit of
    // the description. A label without %1 stays as it is and simply does not name the file.
    if (!d.LogFilePath.isEmpty())
        section(QString(label(Label::ErrorLog)).replace(QStringLiteral("%1"), d.LogFilePath),
                fileTail(d.LogFilePath, LogTailBytes));
    // Masking runs over the finished text, so it also covers the log's end and what the user
    // typed. It has to stay the last step: text added after it would go out unmasked.
    return maskSecrets(out);
}

bool QELBugReport::SaveAs(const QString& path) const
{
    if (path.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and puts it in the target's place at commit(). An early
    // return drops the temporary file, so an existing report at that path survives a failed save.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = ReportText().toUtf8();
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

void QELBugReport::Show()
{
    // Above whatever window asked for the report (the error box, the main window).
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    // The dialog keeps a reference to this report. exec() returns when it is closed, so the object
    // must live until then, and the description typed stays in it afterwards.
    BugReportDialog dialog(*this, owner);
    dialog.exec();
}

QString QELBugReport::suggestedFileName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // The time goes down to the second and starts with the year, so names from different moments
    // differ and sort by age.
    return folder + QStringLiteral("/QELProblem-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".txt");
}

void registerProblemComponent()
{
    // The factory makes a new, empty report at each call.
    registerProgId(QString::fromLatin1(QELBugReport::ProgId), [] { return std::make_shared<QELBugReport>(); });
}

// ---------------------------------------------------------------- dialog

BugReportDialog::BugReportDialog(QELBugReport& report, QWidget* parent)
    : QDialog(parent), m_reportObject(report)
{
    const QELBugReport::Data& d = report.data();
    // A window title has no shortcut letters, so an '&' in a caption would show as a character.
    setWindowTitle(QString(orDefault(d.Caption, "QEL Problem Report")).remove(QLatin1Char('&')));
    setSizeGripEnabled(true);

    m_intro = new QLabel(orDefault(d.IntroText,
                                   "This is everything the report contains. Nothing is sent automatically: save "
                                   "it as a text file and send the file to your support."),
                         this);
    m_intro->setWordWrap(true);

    auto* descriptionLabel =
        new QLabel(orDefault(d.DescriptionLabel, "What were you doing when the problem occurred?"), this);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("txtDescription"));
    // Filled before textChanged is connected further down: a refresh at this point would use
    // m_report, which does not exist yet.
    m_description->setPlainText(d.Description);
    m_description->setMaximumHeight(90);
    // A shortcut letter in the label moves the focus to the description box.
    descriptionLabel->setBuddy(m_description);

    m_report = new QPlainTextEdit(this);
    m_report->setObjectName(QStringLiteral("txtReport"));
    m_report->setReadOnly(true);
    // Long lines (error texts, SQL) wrap between words, so the whole report
    // reads without scrolling sideways; the saved text keeps its lines.
    m_report->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_report->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // This works because the wrap mode may break a word that is wider than the box; otherwise its
    // end would be out of reach.
    m_report->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_report->setMinimumSize(560, 320);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setWordWrap(true);

    m_save = new QPushButton(orDefault(d.SaveCaption, "&Save as..."), this);
    m_save->setObjectName(QStringLiteral("cmdSave"));
    m_close = new QPushButton(orDefault(d.CloseCaption, "&Close"), this);
    m_close->setObjectName(QStringLiteral("cmdClose"));
    m_close->setDefault(true);

    auto* buttons = new QHBoxLayout;
    // The stretch gives the status text the spare width and keeps the buttons at the right edge.
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_intro);
    layout->addWidget(descriptionLabel);
    layout->addWidget(m_description);
    layout->addWidget(m_report, 1);
    layout->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, &BugReportDialog::saveReport);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_description, &QPlainTextEdit::textChanged, this, &BugReportDialog::refreshReport);
    // The description was set before the connection, so the first preview has to be asked for
    // here.
    refreshReport();
}

void BugReportDialog::setFileChooser(std::function<QString(const QString&)> chooser)
{
    // An empty function brings the file dialog back.
    fileChooser() = std::move(chooser);
}

void BugReportDialog::refreshReport()
{
    // Stored first, because ReportText() takes the description from the data and not from the box.
    m_reportObject.data().Description = m_description->toPlainText();
    // setPlainText() moves the view back to the top, so the position is kept and set again; the
    // scroll bar limits it to its new range when the text got shorter.
    const int scroll = m_report->verticalScrollBar() ? m_report->verticalScrollBar()->value() : 0;
    m_report->setPlainText(m_reportObject.ReportText());
    if (m_report->verticalScrollBar())
        m_report->verticalScrollBar()->setValue(scroll);
}

void BugReportDialog::saveReport()
{
    const QString suggested = QELBugReport::suggestedFileName();
    QString path;
    if (fileChooser())
        path = fileChooser()(suggested);
    else
        path = QFileDialog::getSaveFileName(this, windowTitle(), suggested, QStringLiteral("Text (*.txt)"));
    // An empty path means the choice was cancelled: nothing is written and the status line keeps
    // its text.
    if (path.isEmpty())
        return;
    const QELBugReport::Data& d = m_reportObject.data();
    m_reportObject.data().Description = m_description->toPlainText();
    // SaveAs() composes the text once more, so the file can hold log lines that were added after
    // the preview was last built.
    const bool ok = m_reportObject.SaveAs(path);
    QString text = ok ? orDefault(d.SavedText, "The report was saved to %1")
                      : orDefault(d.SaveFailedText, "The report could not be saved to %1");
    // Replaced after the choice between the two texts, so %1 works in both, in the given ones as
    // in the English ones. The path is shown with the platform's separators.
    text.replace(QStringLiteral("%1"), QDir::toNativeSeparators(path));
    m_status->setText(text);
}

}  // namespace qel
