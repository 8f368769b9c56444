// The built-in library of the scripts: string, conversion, math, date, array
// and information functions, Format, MsgBox/InputBox/DoEvents through the
// host, CreateObject through the ProgID registry, and the vb constants.
#pragma once

#include "platform/variant.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel::basic {

struct Frame;

// args: argc values (left-out ones are Variant::missing()).
using BuiltinFn = void (*)(Frame& f, Variant* args, int argc, Variant& out);

struct Builtin {
    QString name;
    int minArgs = 0;
    int maxArgs = 0;        // -1: any number
    BuiltinFn fn = nullptr;
    QStringList params;     // for named arguments
    bool statementOnly = false;
};

// Case-insensitive; a trailing "$" is accepted on every name.
const Builtin* findBuiltin(const QString& name);
const Variant* findBuiltinConstant(const QString& name);

// A value as Debug.Print writes it: a number with a leading blank (or its
// minus sign) and a trailing blank, Null as "Null", objects by their value.
QString printForm(const Variant& value);

// The signs a number format's "." and "," stand for: the decimal sign and
// the group separator. Scripts get "." and ","; a window showing a value to
// a person gives those of the machine's regional settings.
struct NumberSigns {
    QChar point = u'.';
    QChar group = u',';
};

// Format(value, format) as the built-in does it (the signs above, English
// month and day names).
QString formatValue(const Variant& value, const QString& format, int firstDayOfWeek = 1, int firstWeekOfYear = 1,
                    NumberSigns signs = {});

// The day of the week 1..7 counted from firstDay (1 = Sunday), and the week of
// the year, week 1 being the one with January 1 (firstWeek 1), the first with
// four days (2) or the first full week (3). Shared by the date functions and Format.
int weekdayOf(const QDate& d, int firstDay);
int weekOfYear(const QDate& d, int firstDay, int firstWeek);

}  // namespace qel::basic
