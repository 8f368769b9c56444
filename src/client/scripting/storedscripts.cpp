#include "client/scripting/storedscripts.h"

#include "client/data/dataglobals.h"
#include "client/scripting/scriptman.h"

#include <QtCore/QRegularExpression>

namespace qel::scripting {

namespace {
const QString kGeneral = QStringLiteral("General");
const QString kUsers = QStringLiteral("Users");
const QString kGlobalContext = QStringLiteral("QEL");
const QString kOptionCategory = QStringLiteral("SCRIPTS.Internal");

QString slot(const QString& section, const QString& key)
{
    return section.trimmed().toLower() + QLatin1Char('/') + key.trimmed().toLower();
}
}  // namespace

ScriptOptions::ScriptOptions(const QString& text)
{
    QString section;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = slot(section, line.left(eq));
        if (!m_values.contains(key))
            m_values.insert(key, line.mid(eq + 1).trimmed());
    }
}

QString ScriptOptions::value(const QString& section, const QString& key) const
{
    return m_values.value(slot(section, key));
}

bool ScriptOptions::has(const QString& section, const QString& key) const
{
    return m_values.contains(slot(section, key));
}

bool ScriptOptions::allows(const QString& userName) const
{
    const QString own = value(kUsers, userName);
    if (own == QLatin1String("0"))
        return false;
    if (own == QLatin1String("1"))
        return true;
    return value(kUsers, QStringLiteral("*")) != QLatin1String("0");
}

QStringList ScriptOptions::tables() const
{
    QStringList result;
    for (const QString& name : value(kGeneral, QStringLiteral("Tables")).split(QLatin1Char(','))) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            result << trimmed;
    }
    return result;
}

int loadStoredScripts(ScriptMan& manager, const QString& userName)
{
    QELDataGlobals* session = manager.session();
    if (!session)
        return 0;
    int added = 0;
    try {
        const ds::CachePtr scripts =
            session->GetIQELObject(QStringLiteral("QELScript"), QStringLiteral("Name"), QString(),
                                   QStringLiteral("ID, Name, FuncName"));
        const ds::CachePtr options = session->GetIQELObject(
            QStringLiteral("QELMOption"), QStringLiteral("Name"),
            QStringLiteral("Category='") + kOptionCategory + QLatin1Char('\''), QStringLiteral("Name, OptValue"));
        if (!scripts || !options || options->RecordCount() == 0)
            return 0;
        // The script rows by name, read once.
        QHash<QString, int32_t> idByName;
        for (scripts->MoveFirst(); !scripts->isEOF(); scripts->MoveNext())
            idByName.insert(scripts->Field(QStringLiteral("Name")).toText().toLower(),
                            scripts->Field(QStringLiteral("ID")).toLong());
        for (options->MoveFirst(); !options->isEOF(); options->MoveNext()) {
            const QString name = options->Field(QStringLiteral("Name")).toText();
            const auto found = idByName.constFind(name.toLower());
            if (found == idByName.constEnd())
                continue;
            const ScriptOptions settings(options->Field(QStringLiteral("OptValue")).toText());
            if (!settings.allows(userName))
                continue;
            QStringList contexts = settings.tables();
            if (contexts.isEmpty())
                contexts << kGlobalContext;
            const QString menu = settings.value(kGeneral, QStringLiteral("menu"));
            for (const QString& context : contexts) {
                ScriptPtr script = manager.scripts(context)->add(name);
                if (!script)
                    continue;
                script->caption = menu.section(QLatin1Char(','), 0, 0).trimmed();
                script->location = ScriptLocation{QStringLiteral("QELScript"), found.value(), QStringLiteral("Script"),
                                                  false, false};
                ++added;
            }
        }
    } catch (const Error&) {
        // Loading ends quietly; what was loaded stays.
    }
    return added;
}

}  // namespace qel::scripting
