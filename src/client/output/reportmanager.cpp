/*
 * Carries a report from its GRReport row to a file on disk, through the designer and back into the
 * row, and logs prints. Create must come first: the session is held weakly, and the methods that
 * need it give up when it is gone. InitReport sets the FileName that ModifyReport requires. A
 * preview leaves its report in pendingReport, from where Execute takes it to the edit cycle.
 */
#include "client/output/reportmanager.h"

#include "components/report/definition_json.h"
#include "components/report/report_texts.h"

#include "client/data/dataglobals.h"
#include "client/document/dochooks.h"
#include "client/document/docsupport.h"
#include "client/output/report.h"
#include "client/output/reportdesigner.h"
#include "client/output/reporttexts.h"
#include "client/output/waitmessage.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/in_transaction.h"
#include "shared/qelbug.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtPrintSupport/QPrinterInfo>

namespace qel::output {

namespace {

// The ok flag tells a file that cannot be opened from an empty one, as both give empty bytes.
QByteArray fileBytes(const QString& path, bool* ok = nullptr)
{
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

// A short write counts as failure, and the flush brings out an error of buffered data here, where
// it can still be answered, instead of at closing.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// The printer of the report's row: the name of a user setting whose value is
// a printer of this machine.
void takePrinter(QELReport& report, const QString& settingName)
{
    if (settingName.isEmpty())
        return;
    const QString device = QELSettings::instance().Value(settingName);
    if (device.isEmpty())
        return;
    // A device that is not installed leaves the report's printer and paper size as they were. The
    // paper size has a setting of its own: for the setting "Laser" it is "Laser.papersize".
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        if (name.compare(device, Qt::CaseInsensitive) == 0) {
            report.DefaultPrinter = device;
            report.DefaultPaperSize =
                QELSettings::instance().Value(settingName + QStringLiteral(".papersize"), Variant(0)).toInt();
            return;
        }
    }
}

// PrintLog puts the type unquoted into its SQL text, so it has to be a bare identifier: "GRReport"
// passes, "A;B" and "1x" do not.
bool plainName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

}  // namespace

// One slot for the whole program, shared by the managers; Execute empties it after the edit cycle.
std::shared_ptr<QELReport>& pendingReport()
{
    static std::shared_ptr<QELReport> pending;
    return pending;
}

QELCRyManager::~QELCRyManager()
{
    Destroy();
}

int16_t QELCRyManager::Create(QELDataGlobals& session)
{
    // The session must be owned by a shared_ptr, or the link stays empty and session() gives
    // nullptr.
    m_session = session.weak_from_this();
    QELCommands& registry = QELCommands::instance();
    // A repeated Create keeps the id it already has.
    if (m_targetId == 0)
        m_targetId = registry.tID();
    registry.AddTarget(QStringLiteral("xcmdModifyReport"), *this);
    return -1;
}

// May run more than once, as the destructor calls it too: an id of 0 means nothing is registered,
// and the registry is then left alone. Deregistering matters because the registry was given a
// reference to this object.
int16_t QELCRyManager::Destroy()
{
    m_session.reset();
    if (m_targetId != 0)
        QELCommands::instance().RemoveTargets(*this);
    m_targetId = 0;
    return -1;
}

QELDataGlobals* QELCRyManager::session() const
{
    // Create is the one place that sets m_session, and from a QELDataGlobals, which makes the cast
    // valid. The lock ends with this statement, so the pointer does not keep the session alive.
    return static_cast<QELDataGlobals*>(m_session.lock().get());
}

bool QELCRyManager::InitReport(QELReport& report)
{
    QELDataGlobals* s = session();
    if (!s)
        return false;
    const ds::CachePtr row = s->GetIQELObject(
        QStringLiteral("GRReport"), QString(), QStringLiteral("ID=") + QString::number(report.ID),
        QStringLiteral("ID, Name, ReportType, IDQELScript, Copies, DefaultPrinter, QELIndex, RepDescription"));
    if (!row || row->RecordCount() == 0)
        return false;
    row->MoveFirst();
    // A column that cannot be read gives an empty Variant, so it does not stop the report from
    // being prepared.
    const auto field = [&](const char* name) {
        try {
            return row->Field(QLatin1String(name));
        } catch (const Error&) {
            return Variant();
        }
    };
    report.ignoreSelection = field("ReportType").toText().compare(QStringLiteral("IS"), Qt::CaseInsensitive) == 0;
    report.IDQELScript = field("IDQELScript").toLongOr(0);
    report.DefaultCopies = field("Copies").toLongOr(1);
    takePrinter(report, field("DefaultPrinter").toText());
    // An index starting with "QEL" in any case marks the report read-only, and ModifyReport then
    // refuses it.
    report.ReadOnly = field("QELIndex").toText().left(3).compare(QStringLiteral("QEL"), Qt::CaseInsensitive) == 0;
    const Variant definition = field("RepDescription");
    // A row without a definition gives empty bytes; the empty file is still written and counts as
    // success.
    const QByteArray bytes = definition.isNull() || definition.isEmpty() ? QByteArray() : definition.toBytes();
    const QString name = cleanReportFileName(nameInLanguage(bytes, field("Name").toText()));
    const QString file = m_folder.freeFile(name);
    if (file.isEmpty() || !writeBytes(file, bytes)) {
        docMsgBox(UIStrings::GetUIString(reporttext::CannotWrite).arg(name), 48);
        return false;
    }
    // Name keeps the text of the row, DispName the cleaned name. These and FileName are set after
    // the write, so a failure leaves them untouched.
    report.Name = field("Name").toText();
    report.DispName = name;
    report.FileName = file;
    return true;
}

// The designer works on a copy, and the report's own file is replaced after a clean exit with
// changed bytes. Failures inside the block are gathered in error and shown at the end. False
// therefore covers a refusal, a failure and an edit without changes.
bool QELCRyManager::ModifyReport(QELReport& report)
{
    QELDataGlobals* s = session();
    if (!s || report.FileName.isEmpty())
        return false;
    if (report.ReadOnly) {
        docMsgBox(UIStrings::GetUIString(583), 64, QStringLiteral("QEL 6.6"));
        return false;
    }
    // Tests a single bit: rights of 6 include it, 5 do not.
    if ((dataProgramValues().UserToolRights & 2) == 0) {
        docMsgBox(UIStrings::GetUIString(reporttext::NoModifyRight), 48);
        return false;
    }
    QString error;
    bool stored = false;
    QString working;
    {
        // The block limits the life of the wait message, so it is gone before the error box opens.
        WaitMessage wait(706);
        const std::unique_ptr<ReportDesigner> designer = reportDesigner();
        bool read = false;
        const QByteArray before = fileBytes(report.FileName, &read);
        // A report shown as "Sales" is edited as "Sales_edit.qelreport", or
        // "Sales_edit(1).qelreport" when that exists.
        working = m_folder.freeFile(report.DispName, QStringLiteral("_edit"));
        if (!read || working.isEmpty() || !writeBytes(working, before)) {
            error = UIStrings::GetUIString(795);
        } else {
            wait.show(707);
            if (designer)
                designer->setContext({s, report.DispName});
            // A hook may return no designer at all; that is treated like a program that was not
            // found.
            const int code = designer ? designer->edit(working) : ReportDesigner::NotFound;
            if (code == ReportDesigner::NotFound) {
                error = UIStrings::GetUIString(365);
            } else if (code != 0) {
                error = UIStrings::GetUIString(793);
            } else if (fileBytes(working) != before) {
                // Reached when the bytes differ from those before the edit. Closing the designer
                // without a change stores nothing and shows no error.
                wait.show(705);
                report.ErrorOccured = false;
                if (!report.ReplaceEdited(working)) {
                    error = UIStrings::GetUIString(794);
                } else {
                    const std::shared_ptr<ds::QELConnect> c = s->QELConnect();
                    try {
                        // Thrown inside the try, so a missing connection ends in the same message
                        // as a failed update.
                        if (!c)
                            throw Error(91, QStringLiteral("QELCRyManager.ModifyReport"));
                        // A failed commit has rolled the work back: its own error is the one shown.
                        ds::inTransaction(*c, [&] {
                            // The row gets the report's own file as it stands after ReplaceEdited,
                            // not the working copy.
                            c->updateRow(QStringLiteral("GRReport"), report.ID, {QStringLiteral("RepDescription")},
                                         {Variant(fileBytes(report.FileName))});
                        });
                        stored = true;
                    } catch (const Error& e) {
                        error = UIStrings::GetUIString(795) + QLatin1Char('\n') + e.description();
                    }
                    // The list caches nothing of the row but its file; the
                    // session's report table is read again when next used.
                    if (stored) {
                        // The definition is already committed here, so a failed requery must not
                        // turn the result into a failure.
                        try {
                            s->Requery(systable::Reports);
                        } catch (const Error&) {
                            reportIgnoredError();   // read again at its next use
                        }
                        report.AfterEdit();
                    }
                }
            }
        }
    }
    if (!working.isEmpty()) {
        QFile::remove(working);
        QFile::remove(working + QStringLiteral(".bak"));
    }
    QFile::remove(report.FileName + QStringLiteral(".bak"));
    if (!error.isEmpty())
        docMsgBox(UIStrings::GetUIString(792) + QLatin1Char('\n') + error, 48, QString());
    return stored;
}

bool QELCRyManager::PrintLog(const QString& type, const std::vector<int32_t>& ids, const QString& formName,
                             const QString& reportName)
{
    QELDataGlobals* s = session();
    if (!s || !plainName(type))
        return false;
    const std::shared_ptr<ds::QELConnect> c = s->QELConnect();
    if (!c)
        return false;
    try {
        if (c->AccessRights(type, 128) == 0)
            return false;
        if (ids.empty())
            return true;
        QStringList list;
        // The IDs are integers, so the joined list, such as 4,7,9, needs no quoting.
        for (const int32_t id : ids)
            list << QString::number(id);
        const bool document = docsupport::isDocumentType(type);
        const bool reg = !document && docsupport::isRegisterType(type);
        // The logging loop below reads these columns by position, row[1] and row[2]; change both
        // places together.
        const QString columns = document ? QStringLiteral("ID, DocDate, SourceDocNo")
                                : reg    ? QStringLiteral("ID, Code")
                                         : QStringLiteral("ID");
        // Read first, then write: a log entry is never written while the
        // connection still hands over rows.
        std::vector<std::vector<Variant>> rows;
        // An ID without a row in the table gets no log entry, and the answer is still true.
        c->forEachSelectRow(
            QStringLiteral("SELECT %1 FROM %2 WHERE ID IN (%3)").arg(columns, type, list.join(QLatin1Char(','))),
            [&](std::vector<Variant>& row) { rows.push_back(std::move(row)); });
        const QString printed = QStringLiteral("Printed");
        for (const std::vector<Variant>& row : rows) {
            const int32_t id = row[0].toLongOr(0);
            // A document's date is logged as a whole number with its fraction cut off: 45000.75
            // becomes 45000.
            if (document)
                c->WriteLog(16, type, id, printed, row[2].toText(), Variant(int32_t(row[1].toDoubleOr(0))));
            else if (reg)
                c->WriteLog(16, type, id, printed, row[1].toText(), Variant(0));
            else
                c->WriteLog(16, type, id, reportName.isEmpty() ? printed : printed + QStringLiteral(": ") + reportName,
                            formName, Variant(0));
        }
        return true;
    } catch (const Error&) {
        return false;
    }
}

bool QELCRyManager::Execute(const QString& command, Args& /*params*/)
{
    if (command.compare(QStringLiteral("xcmdModifyReport"), Qt::CaseInsensitive) != 0)
        return true;
    // The local copy keeps the report alive while the designer's event loop runs, even if the slot
    // changes meanwhile.
    if (const std::shared_ptr<QELReport> report = pendingReport()) {
        // A posted command: a failure the designer did not show itself gets
        // the error dialog here.
        Proc p(Proc::Module, QStringLiteral("QELCRyManager.ModifyReport"));
        p.run(false, [&] { return ModifyReport(*report); });
        pendingReport().reset();
    }
    return true;
}

}  // namespace qel::output
