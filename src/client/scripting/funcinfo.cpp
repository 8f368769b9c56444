#include "client/scripting/funcinfo.h"

#include "shared/commands.h"
#include "shared/keys.h"

#include <QtCore/QStringList>

namespace qel::scripting {

void FunctionInfo::setMode(const QString& code)
{
    m_mode = code;
    if (code.isEmpty())
        return;
    const auto is = [&](const char* mode) { return code.compare(QLatin1String(mode), Qt::CaseInsensitive) == 0; };
    forceEdit = is("FE");
    ModifyCurrent = is("MD");
    AlwaysEnabled = is("AE");
    EditOnly = is("EO");
}

namespace {
// The key code of "A".."Z", "0".."9" or "F1".."F24"; 0 for anything else.
int16_t keyCodeOf(const QString& name)
{
    if (name.size() == 1) {
        const QChar c = name.at(0).toUpper();
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return int16_t(c.unicode());
        return 0;
    }
    if (name.size() > 1 && name.at(0).toUpper() == QLatin1Char('F')) {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= keys::vk::F24 - keys::vk::F1 + 1)
            return int16_t(keys::vk::F1 + n - 1);
    }
    return 0;
}
}  // namespace

bool parseMenuCaption(const QString& text, MenuCaption& result)
{
    result = MenuCaption{};
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    result.caption = (comma < 0 ? text : text.left(comma)).trimmed();
    const QString keyText = comma < 0 ? QString() : text.mid(comma + 1).trimmed();
    if (keyText.isEmpty())
        return true;
    const QStringList parts = keyText.split(QLatin1Char('+'));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString modifier = parts.at(i).trimmed();
        if (modifier.compare(QLatin1String("Shift"), Qt::CaseInsensitive) == 0)
            result.shift |= 1;
        else if (modifier.compare(QLatin1String("Ctrl"), Qt::CaseInsensitive) == 0)
            result.shift |= 2;
        else if (modifier.compare(QLatin1String("Alt"), Qt::CaseInsensitive) == 0)
            result.shift |= 4;
        else
            return false;
    }
    result.keyCode = keyCodeOf(parts.constLast().trimmed());
    return result.keyCode != 0;
}

namespace programsmenu {

namespace {
CommandPtr itemCommand(int16_t item)
{
    if (item < FirstItem)
        return nullptr;
    return QELCommands::instance().Item(Variant(int32_t(item)));
}
}  // namespace

int16_t load(const QString& keyText, QString& caption, int16_t shift, int16_t keyCode)
{
    QELCommands& registry = QELCommands::instance();
    int16_t item = FirstItem;
    for (const CommandPtr& c : registry.commands())
        if (c->idCmd >= item)
            item = int16_t(c->idCmd + 1);
    const QString name = keyText + QLatin1Char('_') + QString::number(item);
    const CommandPtr command = registry.Add(item, name, 0, 0, keyCode, shift, false, QString(), QString(), keyText);
    if (!command)
        return 0;
    command->setCaption(caption);
    command->Hidden = true;
    registry.Enable(name, false);
    if (command->KeyCode != 0)
        caption += QChar(8) + keys::GetKeyName(command->KeyCode, command->Shift);
    return item;
}

void show(int16_t item, bool state)
{
    if (const CommandPtr c = itemCommand(item))
        QELCommands::instance().Show(c->Cmd, state);
}

void enable(int16_t item, bool state)
{
    if (const CommandPtr c = itemCommand(item))
        QELCommands::instance().Enable(c->Cmd, state);
}

QString commandOf(int16_t item)
{
    const CommandPtr c = itemCommand(item);
    return c ? c->Cmd : QString();
}

}  // namespace programsmenu
}  // namespace qel::scripting
