// The plug-in's side of the plug-in protocol: one JSON object a line on
// standard input and output. serve() answers hello and quit itself and hands
// every other request to the plug-in's handler, whose object ends the
// request as "done"; a Failure thrown by the handler ends it as "error".
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <stdexcept>

namespace qelplug {

// A failure the user reads (the host shows it with the plug-in's name). A
// failure of the host's texts for plug-ins (its "text" and "args") is shown
// in the user's language; the message is the English for other hosts.
struct Failure : std::runtime_error {
    explicit Failure(const QString& message, int textId = 0, QStringList textArgs = {})
        : std::runtime_error(message.toStdString()), text(textId), args(std::move(textArgs))
    {
    }
    int text;
    QStringList args;
};

void say(const QJsonObject& line);
// Says a line written by hand (one JSON object, without the line end): rows
// lines of thousands of cells are cheaper written than built as objects.
void sayLine(const QByteArray& json);
// Appends the text as a JSON string (quoted, escaped).
void appendJsonString(QByteArray& out, const QString& text);
// A progress line: the bar's maximum and value (negative: not given) and a message.
void progress(double max, double value, const QString& message = QString());
// Asks the user through the host; the number of the button chosen.
int askUser(const QString& prompt, int buttons, const QString& title = QString());
// Serves requests until quit or the end of the input; the exit code.
int serve(const std::function<QJsonObject(const QJsonObject& request)>& handle);

// A name of a file inside a folder: a plain name, never a path.
bool isPlainFileName(const QString& name);

}  // namespace qelplug
