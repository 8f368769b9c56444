/*
 * Turns an amount of money into a sentence in English, Estonian, Latvian or Finnish. AmountInWords
 * rounds the amount to cents, splits it into whole units and cents, and joins the words from
 * WholeInWords with the unit name, the joining word, the cents in digits and the sub-unit name.
 * WholeInWords cuts the whole number into groups of a thousand, which groupWords spells and
 * groupName completes with the word for thousand, million or billion. The words come from constant
 * tables. WordsLanguage serves as an index into several of them, so its order and that of their
 * entries must agree.
 */
#include "shared/servfunctions/servfunctions_words.h"

#include "shared/servfunctions/servfunctions_money.h"

#include <QtCore/QStringList>

#include <array>

namespace qel::QELServFunctions {

namespace {

// The forms of a noun after a number. English: one / other. Estonian and
// Finnish: the nominative after exactly one, the partitive singular after
// any other number. Latvian: the singular after numbers ending in 1 but not
// 11, the genitive plural after zero, the nominative plural otherwise.
struct NounForms {
    const char16_t* one;
    const char16_t* many;
    const char16_t* none;   // Latvian after zero; the others use `many`
};

// Only the unit carries a gender, because the cents are written in digits.
struct CurrencyNames {
    NounForms unit;
    NounForms sub;
    bool feminine = false;   // Latvian: the unit is feminine (viena krona, divas kronas)
};

// The four names follow the order of WordsLanguage, as AmountInWords picks one by the enum's
// number. A new row in kCurrencies is enough to add a currency; its code must be in upper case,
// because findCurrency upper-cases the code it looks for.
struct CurrencyRow {
    const char* code;
    std::array<CurrencyNames, 4> names;   // by WordsLanguage
};

// clang-format off
const CurrencyRow kCurrencies[] = {
    {"EUR", {{{{u"euro", u"euros", u"euros"}, {u"cent", u"cents", u"cents"}},
              {{u"euro", u"eurot", u"eurot"}, {u"sent", u"senti", u"senti"}},
              {{u"eiro", u"eiro", u"eiro"}, {u"cents", u"centi", u"centu"}},
              {{u"euro", u"euroa", u"euroa"}, {u"sentti", u"senttiä", u"senttiä"}}}}},
    {"USD", {{{{u"dollar", u"dollars", u"dollars"}, {u"cent", u"cents", u"cents"}},
              {{u"dollar", u"dollarit", u"dollarit"}, {u"sent", u"senti", u"senti"}},
              {{u"dolārs", u"dolāri", u"dolāru"}, {u"cents", u"centi", u"centu"}},
              {{u"dollari", u"dollaria", u"dollaria"}, {u"sentti", u"senttiä", u"senttiä"}}}}},
    {"GBP", {{{{u"pound", u"pounds", u"pounds"}, {u"penny", u"pence", u"pence"}},
              {{u"nael", u"naela", u"naela"}, {u"penn", u"penni", u"penni"}},
              {{u"mārciņa", u"mārciņas", u"mārciņu"}, {u"penss", u"pensi", u"pensu"}, true},
              {{u"punta", u"puntaa", u"puntaa"}, {u"penny", u"pennyä", u"pennyä"}}}}},
    {"EEK", {{{{u"kroon", u"kroons", u"kroons"}, {u"cent", u"cents", u"cents"}},
              {{u"kroon", u"krooni", u"krooni"}, {u"sent", u"senti", u"senti"}},
              {{u"krona", u"kronas", u"kronu"}, {u"sents", u"senti", u"sentu"}, true},
              {{u"kruunu", u"kruunua", u"kruunua"}, {u"sentti", u"senttiä", u"senttiä"}}}}},
    {"LVL", {{{{u"lats", u"lati", u"lati"}, {u"santims", u"santimi", u"santimi"}},
              {{u"latt", u"latti", u"latti"}, {u"santiim", u"santiimi", u"santiimi"}},
              {{u"lats", u"lati", u"latu"}, {u"santīms", u"santīmi", u"santīmu"}},
              {{u"lati", u"latia", u"latia"}, {u"santiimi", u"santiimia", u"santiimia"}}}}},
    {"LTL", {{{{u"litas", u"litai", u"litai"}, {u"centas", u"centai", u"centai"}},
              {{u"litt", u"litti", u"litti"}, {u"sent", u"senti", u"senti"}},
              {{u"lits", u"liti", u"litu"}, {u"cents", u"centi", u"centu"}},
              {{u"liti", u"litiä", u"litiä"}, {u"sentti", u"senttiä", u"senttiä"}}}}},
    {"FIM", {{{{u"markka", u"markkaa", u"markkaa"}, {u"penni", u"penniä", u"penniä"}},
              {{u"mark", u"marka", u"marka"}, {u"penn", u"penni", u"penni"}},
              {{u"marka", u"markas", u"marku"}, {u"penijs", u"peniji", u"peniju"}, true},
              {{u"markka", u"markkaa", u"markkaa"}, {u"penni", u"penniä", u"penniä"}}}}},
    {"DEM", {{{{u"mark", u"marks", u"marks"}, {u"pfennig", u"pfennigs", u"pfennigs"}},
              {{u"mark", u"marka", u"marka"}, {u"penn", u"penni", u"penni"}},
              {{u"marka", u"markas", u"marku"}, {u"feniņš", u"feniņi", u"feniņu"}, true},
              {{u"markka", u"markkaa", u"markkaa"}, {u"penni", u"penniä", u"penniä"}}}}},
};

// Index 0 is read only by WholeInWords for the number zero; groupWords skips a digit of 0, so 20
// is "twenty" with nothing after it.
const char16_t* const kEnOnes[] = {u"zero", u"one", u"two", u"three", u"four", u"five", u"six", u"seven", u"eight", u"nine"};
const char16_t* const kEnTeens[] = {u"ten", u"eleven", u"twelve", u"thirteen", u"fourteen", u"fifteen", u"sixteen",
                                    u"seventeen", u"eighteen", u"nineteen"};
// The first two places let the tens digit be the index; they are not read, since groupWords comes
// here only from 20 up.
const char16_t* const kEnTens[] = {u"", u"", u"twenty", u"thirty", u"forty", u"fifty", u"sixty", u"seventy", u"eighty", u"ninety"};

const char16_t* const kEtOnes[] = {u"null", u"üks", u"kaks", u"kolm", u"neli", u"viis", u"kuus", u"seitse", u"kaheksa", u"üheksa"};

const char16_t* const kLvOnes[] = {u"nulle", u"viens", u"divi", u"trīs", u"četri", u"pieci", u"seši", u"septiņi", u"astoņi", u"deviņi"};
const char16_t* const kLvOnesF[] = {u"nulle", u"viena", u"divas", u"trīs", u"četras", u"piecas", u"sešas", u"septiņas", u"astoņas", u"deviņas"};
// The stems of -padsmit (teens) and -desmit (tens).
const char16_t* const kLvStems[] = {u"", u"vien", u"div", u"trīs", u"četr", u"piec", u"seš", u"septiņ", u"astoņ", u"deviņ"};

const char16_t* const kFiOnes[] = {u"nolla", u"yksi", u"kaksi", u"kolme", u"neljä", u"viisi", u"kuusi", u"seitsemän", u"kahdeksan", u"yhdeksän"};
// clang-format on

QString s(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The form of a noun after the number n.
QString nounFor(const NounForms& f, int64_t n, WordsLanguage lang)
{
    // The last two digits decide: 21 and 101 take the singular, 11 and 111 the plural, and 0 has
    // its own form.
    if (lang == WordsLanguage::Latvian) {
        if (n == 0)
            return s(f.none);
        return (n % 10 == 1 && n % 100 != 11) ? s(f.one) : s(f.many);
    }
    // Only exactly one takes the singular here: 21 gives "euros", "eurot" and "euroa".
    return n == 1 ? s(f.one) : s(f.many);
}

// 1 .. 999 in words.
QString groupWords(int n, WordsLanguage lang, bool feminine)
{
    // n must not exceed 999, or h runs past the tables of ten words. 0 would give an empty text,
    // so WholeInWords skips empty groups. For 345, h is 3, r is 45, t is 4 and u is 5.
    const int h = n / 100;
    const int r = n % 100;
    const int t = r / 10;
    const int u = r % 10;
    QStringList parts;
    switch (lang) {
    case WordsLanguage::English:
        if (h)
            parts << s(kEnOnes[h]) + QStringLiteral(" hundred");
        // 45 gives "forty-five" and 40 just "forty"; 10 to 19 have words of their own, found at r
        // - 10.
        if (r >= 20)
            parts << (u ? s(kEnTens[t]) + QLatin1Char('-') + s(kEnOnes[u]) : s(kEnTens[t]));
        else if (r >= 10)
            parts << s(kEnTeens[r - 10]);
        else if (r > 0)
            parts << s(kEnOnes[r]);
        return parts.join(QLatin1Char(' '));
    case WordsLanguage::Estonian:
        if (h)
            parts << s(kEtOnes[h]) + QStringLiteral("sada");
        // The digit and "kümmend" form one word and the ones follow as another: 45 gives
        // "nelikümmend viis".
        if (r >= 20) {
            parts << s(kEtOnes[t]) + QStringLiteral("kümmend");
            if (u)
                parts << s(kEtOnes[u]);
        } else if (r > 10) {
            // 11 gives "üksteist". 10 has its own branch, as this one would build it from the word
            // for zero.
            parts << s(kEtOnes[u]) + QStringLiteral("teist");
        } else if (r == 10) {
            parts << QStringLiteral("kümme");
        } else if (r > 0) {
            parts << s(kEtOnes[r]);
        }
        return parts.join(QLatin1Char(' '));
    case WordsLanguage::Latvian: {
        // Only the ones digit takes the gender: 21 is "divdesmit viena" in the feminine. The
        // hundreds count the masculine "simts" and so read kLvOnes in either case.
        const char16_t* const* ones = feminine ? kLvOnesF : kLvOnes;
        if (h)
            parts << (h == 1 ? QStringLiteral("viens simts") : s(kLvOnes[h]) + QStringLiteral(" simti"));
        if (r >= 20) {
            // Tens and teens are built on the shortened stem, not the full number: 40 is
            // "četrdesmit" although 4 is "četri".
            parts << s(kLvStems[t]) + QStringLiteral("desmit");
            if (u)
                parts << s(ones[u]);
        } else if (r > 10) {
            parts << s(kLvStems[u]) + QStringLiteral("padsmit");
        } else if (r == 10) {
            parts << QStringLiteral("desmit");
        } else if (r > 0) {
            parts << s(ones[r]);
        }
        return parts.join(QLatin1Char(' '));
    }
    case WordsLanguage::Finnish: {
        // One word: "kaksisataakolmekymmentäneljä".
        QString w;
        // A single hundred drops its number: 100 is "sata", 200 is "kaksisataa".
        if (h)
            w += h == 1 ? QStringLiteral("sata") : s(kFiOnes[h]) + QStringLiteral("sataa");
        if (r >= 20) {
            // No spaces are put between the pieces: 45 gives "neljäkymmentäviisi".
            w += s(kFiOnes[t]) + QStringLiteral("kymmentä");
            if (u)
                w += s(kFiOnes[u]);
        } else if (r > 10) {
            w += s(kFiOnes[u]) + QStringLiteral("toista");
        } else if (r == 10) {
            w += QStringLiteral("kymmenen");
        } else if (r > 0) {
            w += s(kFiOnes[r]);
        }
        return w;
    }
    }
    return QString();
}

// The word of a group of thousands (level 1), millions (2) or billions (3)
// after the group's number g.
QString groupName(int level, int64_t g, WordsLanguage lang, const QString& numberWords)
{
    // Index 0 is a filler so that the level itself is the index; level must be 1, 2 or 3.
    static const NounForms en[] = {{}, {u"thousand", u"thousand", u"thousand"}, {u"million", u"million", u"million"},
                                   {u"billion", u"billion", u"billion"}};
    static const NounForms et[] = {{}, {u"tuhat", u"tuhat", u"tuhat"}, {u"miljon", u"miljonit", u"miljonit"},
                                   {u"miljard", u"miljardit", u"miljardit"}};
    static const NounForms lv[] = {{}, {u"tūkstotis", u"tūkstoši", u"tūkstošu"}, {u"miljons", u"miljoni", u"miljonu"},
                                   {u"miljards", u"miljardi", u"miljardu"}};
    // The first three languages keep the number before a single group ("one thousand"), while
    // Finnish leaves it out.
    switch (lang) {
    case WordsLanguage::English: return numberWords + QLatin1Char(' ') + nounFor(en[level], g, lang);
    case WordsLanguage::Estonian: return numberWords + QLatin1Char(' ') + nounFor(et[level], g, lang);
    case WordsLanguage::Latvian: return numberWords + QLatin1Char(' ') + nounFor(lv[level], g, lang);
    case WordsLanguage::Finnish:
        // "tuhat", "kaksituhatta" (one word); "miljoona", "kaksi miljoonaa".
        if (level == 1)
            return g == 1 ? QStringLiteral("tuhat") : numberWords + QStringLiteral("tuhatta");
        if (level == 2)
            return g == 1 ? QStringLiteral("miljoona") : numberWords + QStringLiteral(" miljoonaa");
        return g == 1 ? QStringLiteral("miljardi") : numberWords + QStringLiteral(" miljardia");
    }
    return QString();
}

const CurrencyRow* findCurrency(const QString& code)
{
    // Spaces around the code and its case do not matter. The result points into the constant
    // table, so the caller must not free it; an unknown code gives nullptr.
    const QString c = code.trimmed().toUpper();
    for (const CurrencyRow& row : kCurrencies)
        if (c == QLatin1String(row.code))
            return &row;
    return nullptr;
}

}  // namespace

WordsLanguage wordsLanguage(const QString& code)
{
    const QString c = code.trimmed().toUpper();
    if (c == QLatin1String("ENG") || c == QLatin1String("EN") || c == QLatin1String("3"))
        return WordsLanguage::English;
    if (c == QLatin1String("LAT") || c == QLatin1String("LV") || c == QLatin1String("6"))
        return WordsLanguage::Latvian;
    if (c == QLatin1String("FIN") || c == QLatin1String("FI") || c == QLatin1String("8"))
        return WordsLanguage::Finnish;
    // An empty or unknown code ends here, so callers have no failure to check for.
    return WordsLanguage::Estonian;
}

QString WholeInWords(int64_t number, WordsLanguage language, bool feminine)
{
    // The sign is dropped without a word; AmountInWords passes the size of the amount and writes
    // the minus itself.
    if (number < 0)
        number = -number;
    // Zero needs its own case: with no group above 0 the list below would stay empty, and so would
    // the text.
    if (number == 0)
        return s(language == WordsLanguage::English    ? kEnOnes[0]
                 : language == WordsLanguage::Latvian  ? kLvOnes[0]
                 : language == WordsLanguage::Finnish  ? kFiOnes[0]
                                                       : kEtOnes[0]);
    QStringList parts;
    // For 2 045 678 901 this gives 2 billions, and from the rest 45 millions, 678 thousands and
    // 901 units. Groups of 0 add nothing, so 1 000 001 is "one million one".
    const int64_t billions = number / 1000000000;
    const int64_t rest = number % 1000000000;
    if (billions > 0) {
        // A thousand billions and more stay in digits.
        const QString w = billions > 999 ? QString::number(billions) : groupWords(int(billions), language, false);
        // The number goes along with its words because the noun's form depends on it.
        parts << groupName(3, billions, language, w);
    }
    const int64_t millions = rest / 1000000;
    if (millions > 0)
        parts << groupName(2, millions, language, groupWords(int(millions), language, false));
    const int64_t thousands = (rest / 1000) % 1000;
    if (thousands > 0)
        parts << groupName(1, thousands, language, groupWords(int(thousands), language, false));
    // Only this last group takes the caller's gender, because the Latvian words for thousand,
    // million and billion are masculine.
    const int units = int(rest % 1000);
    if (units > 0)
        parts << groupWords(units, language, feminine);
    return parts.join(QLatin1Char(' '));
}

QString AmountInWords(const Variant& amount, const QString& language, const QString& currency, bool capital)
{
    try {
        // Rounding comes before the split so that it can carry into the whole units: 1.999 becomes
        // 2 and 00 cents, where cutting off the digits later would give 1 and 99.
        const Currency cents = money::toCurrency(money::Decimal::fromVariant(amount), money::CentDecimals);
        // The sign is read after rounding, so -0.001 has become zero and gets no minus.
        const bool negative = cents.raw < 0;
        // The smallest int64_t has no positive counterpart, so 1 is added before negating and
        // given back in unsigned arithmetic: raw -5 becomes 4, then 5.
        const uint64_t absRaw = negative ? uint64_t(-(cents.raw + 1)) + 1u : uint64_t(cents.raw);
        // The raw value counts ten-thousandths. 123.45 is 1234500: the whole part is 123, the
        // remainder 4500, and a hundredth of that is the 45 cents.
        const int64_t whole = int64_t(absRaw / uint64_t(Currency::Scale));
        const int fraction = int((absRaw % uint64_t(Currency::Scale)) / 100u);

        const WordsLanguage lang = wordsLanguage(language);
        const int li = int(lang);
        const CurrencyRow* row = findCurrency(currency);
        // An unknown currency has no row and is counted in the masculine.
        const bool feminine = row && row->names[std::size_t(li)].feminine;

        // Both lists are indexed by the language and must keep the order of WordsLanguage.
        static const char16_t* const minus[] = {u"minus ", u"miinus ", u"mīnus ", u"miinus "};
        static const char16_t* const joins[] = {u" and ", u" ja ", u" un ", u" ja "};

        QString text;
        if (negative)
            text += s(minus[li]);
        text += WholeInWords(whole, lang, feminine);
        text += QLatin1Char(' ');
        // The noun follows the whole units alone, whatever the cents are. An unknown code is
        // written as it was passed, only trimmed.
        text += row ? nounFor(row->names[std::size_t(li)].unit, whole, lang) : currency.trimmed();
        text += s(joins[li]);
        // Padded to two digits: 5 cents are written "05".
        text += QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
        // The sub-unit follows the cents alone: in Latvian, 21 takes "santīms", 11 "santīmi" and
        // 00 "santīmu".
        if (row)
            text += QLatin1Char(' ') + nounFor(row->names[std::size_t(li)].sub, fraction, lang);
        else
            text += QStringLiteral("/100");
        if (capital && !text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    } catch (...) {
        // A failed conversion does not reach the caller: it is reported here and the text stays
        // empty.
        qel::reportIgnoredError();
        return QString();
    }
}

}  // namespace qel::QELServFunctions
