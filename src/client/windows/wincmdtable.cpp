#include "client/windows/wincmdtable.h"

#include "client/document/docconst.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QSet>

namespace qel::wincmd {

namespace {

const QString kFlagEnable = QStringLiteral("enable");

struct KindName {
    WindowKind kind;
    const char* tableName;   // the name in the command table
    const char* className;   // the window class name
};
constexpr KindName kKinds[] = {
    {WindowKind::List, "list", "MDI_Lst"},
    {WindowKind::Sheet, "sheet", "MDI_Dsh"},
    {WindowKind::MultiSheet, "multi", "MDI_Doc"},
};

std::optional<WindowKind> kindOfTableName(const QString& name)
{
    for (const KindName& k : kKinds)
        if (name == QLatin1String(k.tableName))
            return k.kind;
    return std::nullopt;
}

// Which kinds of window run a handler for a name.
constexpr unsigned kList = 1u << unsigned(WindowKind::List);
constexpr unsigned kSheet = 1u << unsigned(WindowKind::Sheet);
constexpr unsigned kMulti = 1u << unsigned(WindowKind::MultiSheet);
constexpr unsigned kDocs = kSheet | kMulti;
constexpr unsigned kAll = kList | kDocs;

struct DispatchRow {
    const char* name;
    unsigned kinds;
    Command command;
};

// The dispatch table: the first row of a name for the window's kind decides.
constexpr DispatchRow kDispatch[] = {
    {"cmdDataTop", kAll, Command::DataTop},
    {"cmdDataPrev", kAll, Command::DataPrev},
    {"cmdDataNext", kAll, Command::DataNext},
    {"cmdDataBottom", kAll, Command::DataBottom},
    {"cmdViewRefresh", kAll, Command::ViewRefresh},
    {"cmdRefreshFromScript", kAll, Command::ViewRefresh},
    {"cmdViewRefreshAll", kAll, Command::ViewRefreshAll},
    {"cmdRefreshAllFromScript", kAll, Command::ViewRefreshAll},
    {"cmdToolsSavePosition", kAll, Command::ToolsSavePosition},
    {"cmdDataEdit", kAll, Command::DataEdit},
    {"cmdDataNew", kAll, Command::DataNew},
    // The list window starts an empty record from the menu command too.
    {"cmdDataNewFromMenu", kList, Command::DataNew},
    {"cmdDataNewFromMenu", kDocs, Command::DataNewFromMenu},
    {"cmdDataNewByOld", kAll, Command::DataNewByOld},
    {"cmdDataSave", kAll, Command::DataSave},
    {"cmdDataSaveFast", kDocs, Command::DataSaveFast},
    {"cmdDataSaveEx", kAll, Command::DataSaveEx},
    {"cmdDataRevert", kAll, Command::DataRevert},
    {"cmdDataDelete", kAll, Command::DataDelete},
    {"cmdSaveDefaultData", kDocs, Command::SaveDefaultData},
    {"cmdDeleteDefaultData", kDocs, Command::DeleteDefaultData},
    {"cmdApplyDefaultData", kDocs, Command::ApplyDefaultData},
    {"cmdViewDocCur", kAll, Command::ViewDocCur},
    {"cmdViewBaseCur", kAll, Command::ViewBaseCur},
    {"cmdViewRefCur", kAll, Command::ViewRefCur},
    {"cmdDocCurrency", kDocs, Command::DocCurrency},
    {"cmd_PrevPane", kDocs, Command::PrevPane},
    {"cmd_NextPane", kDocs, Command::NextPane},
    {"cmd_PrevSheet", kAll, Command::PrevSheet},
    {"cmd_NextSheet", kAll, Command::NextSheet},
};

using DispatchMap = QHash<QString, Command>;

// One map per kind, keyed by the case-folded name.
const DispatchMap& dispatchMap(WindowKind kind)
{
    static const std::vector<DispatchMap> maps = [] {
        std::vector<DispatchMap> m(std::size(kKinds));
        for (const KindName& k : kKinds)
            for (const DispatchRow& row : kDispatch) {
                const QString key = QString::fromLatin1(row.name).toCaseFolded();
                if ((row.kinds & (1u << unsigned(k.kind))) && !m[size_t(k.kind)].contains(key))
                    m[size_t(k.kind)].insert(key, row.command);
            }
        return m;
    }();
    return maps[size_t(kind)];
}

}  // namespace

QString windowClassName(WindowKind kind)
{
    return QString::fromLatin1(kKinds[size_t(kind)].className);
}

std::optional<WindowKind> windowKindOfForm(int32_t formKind)
{
    switch (formKind) {
    case doc::formkind::List:
        return WindowKind::List;
    case doc::formkind::Document:
    case doc::formkind::Report:
    case doc::formkind::Information:
        return WindowKind::Sheet;
    case doc::formkind::MultiSheet:
        return WindowKind::MultiSheet;
    default:
        return std::nullopt;
    }
}

std::optional<WindowCommandTable> WindowCommandTable::parse(const QByteArray& data, QString* error)
{
    WindowCommandTable table;
    QSet<QString> seen;   // kind + case-folded name
    const QList<QByteArray> lines = data.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const int lineNo = n + 1;
        const QString line = QString::fromUtf8(lines[n]).remove(QLatin1Char('\r'));
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        const auto fail = [&](const QString& why) -> std::optional<WindowCommandTable> {
            if (error)
                *error = QStringLiteral("Window command table line %1: %2").arg(lineNo).arg(why);
            return std::nullopt;
        };
        if (cells.size() < 2 || cells.size() > 3)
            return fail(QStringLiteral("a row needs a window kind and a command"));
        const std::optional<WindowKind> kind = kindOfTableName(cells[0].trimmed());
        if (!kind)
            return fail(QStringLiteral("unknown window kind \"%1\"").arg(cells[0]));
        WindowCommandRow row;
        row.kind = *kind;
        row.command = cells[1].trimmed();
        row.line = lineNo;
        if (row.command.isEmpty() || row.command.contains(QLatin1Char(' ')))
            return fail(QStringLiteral("the command has no name or a blank in it"));
        if (cells.size() == 3) {
            if (cells[2].trimmed() != kFlagEnable)
                return fail(QStringLiteral("unknown flag \"%1\"").arg(cells[2]));
            row.enableAtStart = true;
        }
        const QString key = cells[0].trimmed() + QLatin1Char('\t') + row.command.toCaseFolded();
        if (seen.contains(key))
            return fail(QStringLiteral("command %1 is listed twice for the kind").arg(row.command));
        seen.insert(key);
        table.m_rows.push_back(row);
    }
    return table;
}

const WindowCommandTable& WindowCommandTable::builtIn()
{
    static const WindowCommandTable table = [] {
        QFile file(QStringLiteral(":/commands/window-commands.tsv"));
        QString error;
        std::optional<WindowCommandTable> parsed;
        if (file.open(QIODevice::ReadOnly))
            parsed = parse(file.readAll(), &error);
        else
            error = QStringLiteral("The window command table is missing from the program.");
        // The table travels inside the program: a bad one is a build fault.
        if (!parsed)
            qFatal("%s", qPrintable(error));
        return *parsed;
    }();
    return table;
}

QStringList WindowCommandTable::commands(WindowKind kind) const
{
    QStringList names;
    for (const WindowCommandRow& row : m_rows)
        if (row.kind == kind)
            names << row.command;
    return names;
}

QStringList WindowCommandTable::enabledAtStart(WindowKind kind) const
{
    QStringList names;
    for (const WindowCommandRow& row : m_rows)
        if (row.kind == kind && row.enableAtStart)
            names << row.command;
    return names;
}

std::optional<Command> commandOf(WindowKind kind, const QString& name)
{
    const DispatchMap& map = dispatchMap(kind);
    const auto it = map.constFind(name.toCaseFolded());
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

QString commandName(Command command)
{
    for (const DispatchRow& row : kDispatch)
        if (row.command == command)
            return QString::fromLatin1(row.name);
    return QString();
}

}  // namespace qel::wincmd
