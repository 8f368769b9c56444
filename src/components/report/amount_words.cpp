#include "components/report/amount_words.h"

#include <QtCore/QStringList>

#include <cmath>

namespace qel::report {

namespace {

// The words of one language: the numbers below twenty, the tens, how a
// group below a thousand is put together, and the names of the thousands,
// millions and billions by their count.
class NumberWords {
public:
    virtual ~NumberWords() = default;
    virtual QString zero() const = 0;
    virtual QString conjunction() const = 0;   // between the whole part and the cents
    // A group of 1..999.
    virtual QString group(int n) const = 0;
    // A group of 1..999 counting thousands (scale 1), millions (2) or billions (3).
    virtual QString scaled(int n, int scale) const = 0;
    // What follows a group of the scale when more groups come (" " in most languages).
    virtual QString joiner(int scale) const
    {
        Q_UNUSED(scale);
        return QStringLiteral(" ");
    }
};

QString pick(const char* const* words, int i)
{
    return QString::fromUtf8(words[i]);
}

class English : public NumberWords {
public:
    QString zero() const override { return QStringLiteral("zero"); }
    QString conjunction() const override { return QStringLiteral("and"); }
    QString group(int n) const override
    {
        static const char* const ones[] = {"", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
                                           "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen",
                                           "seventeen", "eighteen", "nineteen"};
        static const char* const tens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty",
                                           "ninety"};
        QStringList parts;
        if (n >= 100)
            parts << pick(ones, n / 100) + QStringLiteral(" hundred");
        n %= 100;
        if (n >= 20)
            parts << pick(tens, n / 10) + (n % 10 ? QLatin1Char('-') + pick(ones, n % 10) : QString());
        else if (n > 0)
            parts << pick(ones, n);
        return parts.join(QLatin1Char(' '));
    }
    QString scaled(int n, int scale) const override
    {
        static const char* const names[] = {"", " thousand", " million", " billion"};
        return group(n) + pick(names, scale);
    }
};

class Estonian : public NumberWords {
public:
    QString zero() const override { return QStringLiteral("null"); }
    QString conjunction() const override { return QStringLiteral("ja"); }
    QString group(int n) const override
    {
        QStringList parts;
        if (n >= 100)
            parts << (n / 100 == 1 ? QString() : one(n / 100)) + QStringLiteral("sada");
        n %= 100;
        if (n >= 20)
            parts << one(n / 10) + QStringLiteral("kümmend") + (n % 10 ? QLatin1Char(' ') + one(n % 10) : QString());
        else if (n > 10)
            parts << one(n % 10) + QStringLiteral("teist");
        else if (n == 10)
            parts << QStringLiteral("kümme");
        else if (n > 0)
            parts << one(n);
        return parts.join(QLatin1Char(' '));
    }
    QString scaled(int n, int scale) const override
    {
        if (scale == 1)
            return n == 1 ? QStringLiteral("tuhat") : group(n) + QStringLiteral(" tuhat");
        const QString name = scale == 2 ? QStringLiteral("miljon") : QStringLiteral("miljard");
        if (n == 1)
            return QStringLiteral("üks ") + name;
        return group(n) + QLatin1Char(' ') + name + QLatin1String("it");
    }

private:
    static QString one(int n)
    {
        static const char* const ones[] = {"", "üks", "kaks", "kolm", "neli", "viis", "kuus", "seitse", "kaheksa",
                                           "üheksa"};
        return pick(ones, n);
    }
};

class Finnish : public NumberWords {
public:
    QString zero() const override { return QStringLiteral("nolla"); }
    QString conjunction() const override { return QStringLiteral("ja"); }
    // Below a million the words are written together.
    QString group(int n) const override
    {
        QString out;
        if (n >= 100)
            out += n / 100 == 1 ? QStringLiteral("sata") : one(n / 100) + QStringLiteral("sataa");
        n %= 100;
        if (n >= 20)
            out += one(n / 10) + QStringLiteral("kymmentä") + one(n % 10);
        else if (n > 10)
            out += one(n % 10) + QStringLiteral("toista");
        else if (n == 10)
            out += QStringLiteral("kymmenen");
        else
            out += one(n);
        return out;
    }
    QString scaled(int n, int scale) const override
    {
        if (scale == 1)
            return n == 1 ? QStringLiteral("tuhat") : group(n) + QStringLiteral("tuhatta");
        const QString name = scale == 2 ? QStringLiteral("miljoona") : QStringLiteral("miljardi");
        if (n == 1)
            return QStringLiteral("yksi ") + name;
        return group(n) + QLatin1Char(' ') + name + QLatin1Char('a');
    }
    QString joiner(int scale) const override
    {
        // Thousands join the rest directly; millions and billions stand apart.
        return scale == 1 ? QString() : QStringLiteral(" ");
    }

private:
    static QString one(int n)
    {
        static const char* const ones[] = {"", "yksi", "kaksi", "kolme", "neljä", "viisi", "kuusi", "seitsemän",
                                           "kahdeksan", "yhdeksän"};
        return pick(ones, n);
    }
};

class Latvian : public NumberWords {
public:
    QString zero() const override { return QStringLiteral("nulle"); }
    QString conjunction() const override { return QStringLiteral("un"); }
    QString group(int n) const override
    {
        static const char* const ones[] = {"", "viens", "divi", "trīs", "četri", "pieci", "seši", "septiņi", "astoņi",
                                           "deviņi"};
        static const char* const stems[] = {"", "vien", "div", "trīs", "četr", "piec", "seš", "septiņ", "astoņ",
                                            "deviņ"};
        QStringList parts;
        if (n >= 100)
            parts << (n / 100 == 1 ? QStringLiteral("simts") : pick(ones, n / 100) + QStringLiteral(" simti"));
        n %= 100;
        if (n >= 20) {
            parts << pick(stems, n / 10) + QStringLiteral("desmit");
            if (n % 10)
                parts << pick(ones, n % 10);
        } else if (n > 10) {
            parts << pick(stems, n % 10) + QStringLiteral("padsmit");
        } else if (n == 10) {
            parts << QStringLiteral("desmit");
        } else if (n > 0) {
            parts << pick(ones, n);
        }
        return parts.join(QLatin1Char(' '));
    }
    QString scaled(int n, int scale) const override
    {
        static const char* const singular[] = {"", "tūkstotis", "miljons", "miljards"};
        static const char* const plural[] = {"", "tūkstoši", "miljoni", "miljardi"};
        // Counts ending in one (not eleven) take the singular: 21 tūkstotis.
        const bool one = n % 10 == 1 && n % 100 != 11;
        const QString name = pick(one ? singular : plural, scale);
        return n == 1 ? name : group(n) + QLatin1Char(' ') + name;
    }
};

const NumberWords& wordsOf(const QString& language)
{
    static const English en;
    static const Estonian et;
    static const Finnish fi;
    static const Latvian lv;
    const QString l = language.trimmed().toLower();
    if (l == QLatin1String("et") || l == QLatin1String("4"))
        return et;
    if (l == QLatin1String("fi") || l == QLatin1String("8"))
        return fi;
    if (l == QLatin1String("lv") || l == QLatin1String("6"))
        return lv;
    return en;
}

}  // namespace

QString amountWordsLanguage(const QString& runLanguage)
{
    if (runLanguage == QLatin1String("et") || runLanguage == QLatin1String("lv"))
        return runLanguage;
    return QStringLiteral("en");
}

QString amountInWords(double amount, const QString& unit, const QString& language)
{
    const NumberWords& w = wordsOf(language);
    const bool negative = amount < 0;
    // Cut to what the words reach (below a trillion).
    const long long cents = std::llround(std::min(std::fabs(amount), 999999999999.99) * 100.0);
    long long whole = cents / 100;
    const int fraction = int(cents % 100);
    QString text;
    if (whole == 0) {
        text = w.zero();
    } else {
        // Groups of three digits from the highest.
        int previous = -1;
        for (int scale = 3; scale >= 0; --scale) {
            const long long size = scale == 3 ? 1000000000LL : scale == 2 ? 1000000LL : scale == 1 ? 1000LL : 1LL;
            const int n = int(whole / size);
            whole %= size;
            if (!n)
                continue;
            if (previous >= 0)
                text += w.joiner(previous);
            text += scale ? w.scaled(n, scale) : w.group(n);
            previous = scale;
        }
    }
    text[0] = text[0].toUpper();
    if (negative && cents)
        text.prepend(QLatin1Char('-'));
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    return text + QLatin1Char(' ') + w.conjunction() + QStringLiteral(" %1/100").arg(fraction, 2, 10, QLatin1Char('0'));
}

}  // namespace qel::report
