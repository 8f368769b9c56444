/*
 * Turns a chooser's request into the list of reports it offers, and sizes and frames the dialog
 * showing them. A ReportQuery becomes SQL text in reportCondition, and readReports runs it on the
 * session. Each returned row then passes statementAllows, a rule applied here in code and not in
 * the SQL, before reportEntryText builds its display text. reportNames takes a shorter way with
 * the type alone. The dialog helpers work apart from the data and share no state with it.
 */
#include "client/output/reportchoice.h"

#include "components/dataserver/cache/record_cache.h"
#include "shared/closekey.h"
#include "shared/textutil.h"
#include "shared/uidesktop.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::output {

namespace {

const QString kReports = QStringLiteral("GRReport");
// readReports fetches its values from the rows by these names, so a column it starts to use must
// be added here too.
const QString kReportFields = QStringLiteral("ID, Name, Description, QELIndex, IDBQStatement, IDWQStatement");

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A statement column's value: nullopt for null (such a row never shows).
std::optional<int32_t> statementOf(const Variant& value)
{
    // Null and 0 must stay apart: 0 means a report tied to no statement, which may show, while
    // null rules the row out.
    if (value.isNull() || value.isEmpty())
        return std::nullopt;
    return value.toLongOr(0);
}

// The lists hold about this many characters (the design's 4395 twips) and
// leave room for the window's frame on a 1280 pixels wide screen.
constexpr int kListChars = 40;
constexpr int kWidestList = 1100;

}  // namespace

// The minimum is the larger of the 40 character width and the title bar's width. The layout's side
// margins are taken off the latter because the list sits between them.
void fitReportList(QComboBox* list, const QWidget* window)
{
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const QMargins frame = window->layout() ? window->layout()->contentsMargins() : QMargins();
    const int forTitle = titleBarWidth(window, window->windowTitle()) - frame.left() - frame.right();
    list->setMinimumWidth(std::max(list->fontMetrics().averageCharWidth() * kListChars, forTitle));
    list->setMaximumWidth(kWidestList);
}

ChooserButtons frameChooser(QDialog* dialog, QVBoxLayout* box, const QString& okName, const QString& cancelName)
{
    // The dialog follows its layout's size hint, so it resizes itself when the list's width
    // changes and the user can't resize it.
    box->setSizeConstraint(QLayout::SetFixedSize);
    const ChooserButtons buttons{new QPushButton(dialog), new QPushButton(dialog)};
    buttons.ok->setObjectName(okName);
    buttons.ok->setDefault(true);
    buttons.cancel->setObjectName(cancelName);
    // Without this, Cancel would become the default button while it has the focus, and Enter would
    // cancel instead of accepting.
    buttons.cancel->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(buttons.ok);
    row->addWidget(buttons.cancel);
    box->addLayout(row);
    QObject::connect(buttons.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    installCloseKey(dialog);
    return buttons;
}

// Parts that are no number or overflow an int are dropped, the rest keep order and duplicates:
// "12, x,7,12" gives 12, 7, 12.
QList<int32_t> reportIdList(const QString& ids)
{
    QList<int32_t> out;
    for (const QString& part : ids.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int32_t id = part.trimmed().toInt(&ok);
        if (ok)
            out << id;
    }
    return out;
}

// The visibility tests and named ids share one pair of parentheses, so naming an id lifts only the
// hiding, never the type or sub-type. With reportId 0 and reportIds "4,x,9" under UnlessBothEmpty
// the last part reads (DontShow = False or DontShow is null or ID=0 or id in (4,9)).
QString reportCondition(const ReportQuery& query)
{
    QString condition = QStringLiteral("Qeltype = ") + text::SQLQuote(query.type);
    if (!query.subType.isEmpty())
        condition += QStringLiteral(" and Type=") + text::SQLQuote(query.subType);
    condition += QStringLiteral(" and (DontShow = False or DontShow is null");
    const QList<int32_t> ids = reportIdList(query.reportIds);
    // With id 5 and a blank list, UnlessBothEmpty names report 5 and WhenBothGiven names nothing.
    // The raw text is tested, so a list such as "x" counts as given though it yields no id.
    const bool named = query.named == NamedReports::UnlessBothEmpty
                           ? query.reportId != 0 || !query.reportIds.trimmed().isEmpty()
                           : query.reportId != 0 && !query.reportIds.trimmed().isEmpty();
    if (named) {
        condition += QStringLiteral(" or ID=") + QString::number(query.reportId);
        // No "in ()": an empty list (or one without a number) names no more.
        if (!ids.isEmpty()) {
            QStringList numbers;
            for (int32_t id : ids)
                numbers << QString::number(id);
            condition += QStringLiteral(" or id in (") + numbers.join(u',') + QLatin1Char(')');
        }
    }
    return condition + QLatin1Char(')');
}

// A bqStatement other than 0 decides alone: with 7 and a wqStatement of 3, rows whose rowBq is 7
// or 0 show and rowWq is not looked at.
bool statementAllows(const QString& type, int32_t bqStatement, int32_t wqStatement, const Variant& rowBq,
                     const Variant& rowWq)
{
    static const QRegularExpression statementType(QStringLiteral("^.PStatement$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    if (!statementType.match(type).hasMatch())
        return true;
    const auto shows = [](const Variant& row, int32_t wanted) {
        const std::optional<int32_t> v = statementOf(row);
        return v && (*v == 0 || *v == wanted);
    };
    if (bqStatement != 0)
        return shows(rowBq, bqStatement);
    if (wqStatement != 0)
        return shows(rowWq, wqStatement);
    // With no statement given, the type picks the column and only rows holding 0 pass.
    if (sameText(type, QStringLiteral("BPStatement")))
        return shows(rowBq, 0);
    if (sameText(type, QStringLiteral("WPStatement")))
        return shows(rowWq, 0);
    // Other types matching the pattern have no column to test, so without a statement they list
    // nothing.
    return false;
}

// Name "Invoice" with description " A4 " gives "Invoice (A4)" for index "QEL1" and "INVOICE (A4)"
// for index "X1"; the description keeps its case.
QString reportEntryText(const QString& name, const QString& qelIndex, const QString& description)
{
    QString text = qelIndex.startsWith(QStringLiteral("QEL"), Qt::CaseInsensitive) ? name : name.toUpper();
    const QString about = description.trimmed();
    if (!about.isEmpty())
        text += QStringLiteral(" (") + about + QLatin1Char(')');
    return text;
}

std::vector<ReportEntry> readReports(QELDataGlobals& session, ReportQuery query, int32_t bqStatement,
                                     int32_t wqStatement)
{
    std::vector<ReportEntry> out;
    const ds::CachePtr rows =
        session.GetIQELObject(kReports, QStringLiteral("ID"), reportCondition(query), kReportFields);
    if (!rows || rows->RecordCount() == 0)
        return out;
    for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
        if (!statementAllows(query.type, bqStatement, wqStatement, rows->Field(QStringLiteral("IDBQStatement")),
                             rows->Field(QStringLiteral("IDWQStatement"))))
            continue;
        ReportEntry e;
        e.id = rows->Field(QStringLiteral("ID")).toLongOr(0);
        e.name = rows->Field(QStringLiteral("Name")).toText();
        e.text = reportEntryText(e.name, rows->Field(QStringLiteral("QELIndex")).toText(),
                                 rows->Field(QStringLiteral("Description")).toText());
        out.push_back(std::move(e));
    }
    return out;
}

// Applies neither the DontShow test nor the statement rule, so the names can include reports that
// readReports leaves out.
QStringList reportNames(QELDataGlobals& session, const QString& type)
{
    QStringList names;
    const ds::CachePtr rows = session.GetIQELObject(kReports, QStringLiteral("ID"),
                                                    QStringLiteral("Qeltype = ") + text::SQLQuote(type),
                                                    QStringLiteral("ID, Name"));
    if (!rows || rows->RecordCount() == 0)
        return names;
    for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext())
        names << rows->Field(QStringLiteral("Name")).toText();
    return names;
}

}  // namespace qel::output
