// The demo data: registers and a year of documents of a small trading and
// production company, made from a fixed seed, and a few orders of the year
// before in a final state (old enough for the archive's deletion: the fiscal
// years 2023 to 2025 are registered). Amounts follow the rules of
// the form script (data/templates/setup/scripts/document.bas): a row's net
// amount is quantity x price less the discount, its VAT the net amount times
// the rate, both rounded to cents (half away from zero); a document's total
// is the sum of its rows' net amounts and VAT, its base amount the total
// times the exchange rate, rounded to cents.
#include "templategen.h"

#include "source.h"

#include "shared/tabledata.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

namespace templategen {

using qel::TableColumn;
using qel::TableData;
using qel::TableRow;

namespace {

// The demo's names in the other languages by their folded English text.
using Names = QHash<QString, Captions>;

// splitmix64: the same numbers on every machine and library.
class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int between(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); }
    bool chance(int percent) { return between(1, 100) <= percent; }
    double unit() { return double(next() >> 11) / double(1ULL << 53); }
    template <class T>
    const T& pick(const std::vector<T>& v) { return v[std::size_t(between(0, int(v.size()) - 1))]; }

private:
    uint64_t m_state;
};

// Cents of an amount, rounded half away from zero after the binary noise
// below a millionth of a cent is cleaned off (as the form script rounds).
int64_t roundCents(double x)
{
    double y = std::abs(x) * 100.0;
    y = std::round(y * 1e6) / 1e6;
    const int64_t c = int64_t(std::floor(y + 0.5));
    return x < 0 ? -c : c;
}

QString money(int64_t cents)
{
    const int64_t a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3").arg(cents < 0 ? QStringLiteral("-") : QString()).arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

double units(int64_t cents)
{
    return double(cents) / 100.0;
}

QString dayText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString rateText(double r, int decimals)
{
    QString t = QString::number(r, 'f', decimals);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    return t;
}

// ---------------------------------------------------------------- registers

struct Article {
    QString code, name, unit, group, tax, type;
    int64_t cost = 0;          // cents, base currency
    int64_t retail = 0;        // cents
    int64_t wholesale = 0;     // cents
    int64_t exportUsd = 0;     // cents
    int taxRate = 22;
    // The name's parts ("Wood chisel", "12 mm"); empty for a whole name.
    QString kind{};
    QString variant{};
};

struct Company {
    QString code, name, country, currency, term, priceList, regNo, vatNo, address, phone, email;
    int64_t creditLimit = 0;
    bool supplier = false;
    int termDays = 14;
};

struct Rate {
    QDate day;
    double value = 1;
};

struct GroupDef {
    const char* code;
    const char* name;
    const char* unit;
    const char* tax;
    int costLo, costHi;   // cents
    std::vector<std::pair<const char*, const char*>> items;   // name, variants "a;b;c"
};

const std::vector<GroupDef>& groups()
{
    static const std::vector<GroupDef> g = {
        {"TOOLS", "Hand tools", "pcs", "STD", 400, 4500,
         {{"Claw hammer", "300 g;500 g;800 g"}, {"Screwdriver set", "6 pcs;12 pcs"}, {"Combination pliers", "160 mm;200 mm"},
          {"Spirit level", "40 cm;60 cm;100 cm;120 cm"}, {"Tape measure", "3 m;5 m;8 m"}, {"Utility knife", "18 mm;25 mm"},
          {"Hand saw", "450 mm;550 mm"}, {"Wood chisel", "12 mm;20 mm;25 mm"}, {"Open-end wrench", "10 mm;13 mm;17 mm;19 mm"},
          {"Hex key set", "9 pcs"}, {"Bolt cutter", "600 mm"}, {"Crowbar", "600 mm;900 mm"}}},
        {"POWER", "Power tools", "pcs", "STD", 3500, 24000,
         {{"Cordless drill 18 V", "1 battery;2 batteries"}, {"Angle grinder", "125 mm;230 mm"}, {"Jigsaw", "650 W;800 W"},
          {"Circular saw", "165 mm;190 mm"}, {"Orbital sander", "125 mm"}, {"Impact driver 18 V", "body only;with battery"},
          {"Rotary hammer", "SDS-plus"}, {"Heat gun", "2000 W"}, {"Battery 18 V", "2.0 Ah;4.0 Ah;5.0 Ah"}, {"Charger 18 V", "standard;fast"}}},
        {"FAST", "Fasteners", "box", "STD", 150, 2500,
         {{"Wood screw", "3.5x30 (200);4x40 (200);4.5x50 (100);5x60 (100);5x80 (100);6x100 (50)"},
          {"Drywall screw", "3.5x25 (500);3.5x35 (500);3.5x45 (250)"}, {"Hex bolt M8", "40 mm (50);60 mm (50)"},
          {"Hex bolt M10", "50 mm (25);80 mm (25)"}, {"Nut M8", "(100)"}, {"Nut M10", "(100)"}, {"Washer", "M8 (100);M10 (100)"},
          {"Wall plug", "6 mm (100);8 mm (100);10 mm (50)"}, {"Nail", "40 mm (1 kg);70 mm (1 kg);100 mm (1 kg)"},
          {"Anchor bolt", "M10x100 (10)"}}},
        {"PAINT", "Paints and coatings", "l", "STD", 350, 4200,
         {{"Interior wall paint white", "0.9 l;2.7 l;9 l"}, {"Exterior wood paint red", "0.9 l;2.7 l;9 l"},
          {"Floor lacquer satin", "1 l;2.5 l"}, {"Primer", "1 l;3 l;10 l"}, {"Wood stain teak", "0.75 l;2.5 l"},
          {"Metal paint black", "0.75 l"}, {"Paint thinner", "1 l"}, {"Masking tape", "25 mm;38 mm;50 mm"},
          {"Paint roller", "100 mm;180 mm;250 mm"}, {"Paint brush", "25 mm;50 mm;75 mm"}}},
        {"ELEC", "Electrical", "pcs", "STD", 80, 3500,
         {{"Installation cable 3x1.5", "10 m;50 m;100 m"}, {"Installation cable 3x2.5", "10 m;50 m"}, {"Wall socket", "single;double"},
          {"Light switch", "single;double"}, {"Junction box", "small;large"}, {"Extension cord", "3 m;5 m;10 m"},
          {"Cable ties", "100 mm (100);200 mm (100);300 mm (100)"}, {"Circuit breaker", "10 A;16 A;25 A"}, {"Fuse box", "8 modules;12 modules"}}},
        {"PLUMB", "Plumbing", "pcs", "STD", 120, 9000,
         {{"PEX pipe", "16 mm;20 mm"}, {"Pipe fitting elbow", "16 mm;20 mm"}, {"Ball valve", "1/2\";3/4\";1\""}, {"Kitchen tap", "chrome"},
          {"Shower set", "standard;rain"}, {"Siphon", "sink;washbasin"}, {"Teflon tape", "12 m"}, {"Flexible hose", "30 cm;50 cm"}}},
        {"GARDEN", "Garden", "pcs", "STD", 250, 8500,
         {{"Garden hose", "15 m;25 m;50 m"}, {"Hose connector set", "basic"}, {"Spade", "pointed;square"}, {"Rake", "14 teeth"},
          {"Pruning shears", "standard"}, {"Wheelbarrow", "85 l;100 l"}, {"Lawn fertiliser", "5 kg;10 kg"}, {"Plant soil", "20 l;50 l"},
          {"Watering can", "10 l"}, {"Garden gloves", "M;L;XL"}}},
        {"SAFE", "Safety equipment", "pcs", "STD", 90, 6500,
         {{"Safety glasses", "clear;tinted"}, {"Ear defenders", "SNR 28;SNR 33"}, {"Work gloves", "M;L;XL"}, {"Dust mask FFP2", "(10)"},
          {"Safety helmet", "white;yellow"}, {"Hi-vis vest", "M;L;XL"}, {"Safety boots", "41;42;43;44;45"}, {"First aid kit", "small;large"}}},
        {"ADH", "Adhesives and sealants", "pcs", "STD", 180, 1900,
         {{"Silicone sealant", "white;clear;grey"}, {"Acrylic sealant", "white"}, {"Mounting adhesive", "310 ml"},
          {"Wood glue", "250 ml;750 ml"}, {"Polyurethane foam", "500 ml;750 ml"}, {"Epoxy glue", "2x25 ml"}, {"Duct tape", "50 mm"}}},
        {"LIGHT", "Lighting", "pcs", "STD", 150, 7500,
         {{"LED bulb E27", "806 lm;1055 lm;1521 lm"}, {"LED bulb GU10", "345 lm;450 lm"}, {"LED tube", "60 cm;120 cm;150 cm"},
          {"Work light LED", "20 W;50 W"}, {"Ceiling light", "round;square"}, {"Outdoor wall light", "black;grey"}, {"Head torch", "300 lm"}}},
        {"STOR", "Storage", "pcs", "STD", 300, 12000,
         {{"Tool box", "16\";19\";22\""}, {"Storage box", "10 l;30 l;60 l"}, {"Shelving unit", "4 shelves;5 shelves"},
          {"Wall hook", "small;large"}, {"Tool wall panel", "60 cm"}, {"Workbench", "120 cm;160 cm"}}},
        {"TIMB", "Timber and boards", "m", "STD", 120, 4800,
         {{"Planed board 22x95", "pine;spruce"}, {"Planed board 28x120", "pine"}, {"Sawn timber 45x95", "C24"},
          {"Sawn timber 45x145", "C24"}, {"Plywood 12 mm", "1220x2440"}, {"Plywood 18 mm", "1220x2440"},
          {"OSB board 12 mm", "1250x2500"}, {"Gypsum board 12.5 mm", "1200x2600"}, {"Decking board 28x120", "larch;thermo pine"}}},
        {"HARDW", "Door and furniture hardware", "pcs", "STD", 90, 6500,
         {{"Door hinge", "75 mm;100 mm;125 mm"}, {"Door handle set", "steel;black;brass"}, {"Mortise lock", "standard;bathroom"},
          {"Padlock", "30 mm;40 mm;50 mm"}, {"Cabinet knob", "steel;black"}, {"Drawer slide", "350 mm;450 mm;550 mm"},
          {"Shelf bracket", "150 mm;200 mm;250 mm"}, {"Door stopper", "floor;wall"}}},
        {"INSUL", "Insulation", "m2", "STD", 250, 3800,
         {{"Stone wool slab", "50 mm;100 mm;150 mm"}, {"Glass wool roll", "100 mm;150 mm"}, {"EPS board", "50 mm;100 mm"},
          {"Vapour barrier film", "0.2 mm"}, {"Wind barrier board", "25 mm"}}},
        {"LADDER", "Ladders and scaffolding", "pcs", "STD", 2500, 19000,
         {{"Step ladder aluminium", "3 steps;5 steps;7 steps"}, {"Extension ladder", "2x9 rungs;2x12 rungs"},
          {"Multi-purpose ladder", "4x3 rungs"}, {"Scaffold tower", "3.8 m"}}},
        {"TILE", "Tiles and tiling", "m2", "STD", 900, 4500,
         {{"Floor tile grey", "30x60;60x60"}, {"Wall tile white", "20x25;30x60"}, {"Tile adhesive", "5 kg;25 kg"},
          {"Grout", "grey;white;anthracite"}, {"Tile spacers", "2 mm;3 mm"}, {"Tile cutter", "600 mm"}}},
    };
    return g;
}

// ---------------------------------------------------------------- documents

struct Row {
    QString article;
    int qty = 0;
    int64_t price = 0;     // cents, document currency (trade rows), unit cost (stock rows)
    int discount = 0;
    QString tax;
    int taxRate = 0;
    QString sender, receiver;   // stock rows
    // computed
    int64_t net = 0, vat = 0, base = 0;
    // payment rows
    QString sourceDoc;
    int64_t docAmount = 0;
};

struct Doc {
    QString table;       // SDOrder, SDInvoice, ...
    QString docType;     // GRDocType code
    QDate date;
    QString no;
    QString partner;
    QString currency = QStringLiteral("EUR");
    double rate = 1;
    QString term;
    int termDays = 0;
    QString priceList;
    QString store;
    QString bank, cash;
    bool outgoing = false;
    QString sourceDocNo;
    QDate dealDate;
    QString comments;
    std::vector<Row> rows;
    int64_t vat = 0, total = 0, totalBase = 0;
    std::vector<int> next;   // documents made from this one (indexes)
    QString state;           // DocState: "F" final, empty while open
    bool earlier = false;    // of the year before the demo's year (the old orders)
};

bool isStock(const QString& table)
{
    return table == QLatin1String("SDConsignmD") || table == QLatin1String("PDReceiptD")
           || table == QLatin1String("DDMovement") || table == QLatin1String("DDProduction");
}

bool isPayment(const QString& table)
{
    return table == QLatin1String("VDBank") || table == QLatin1String("VDCash");
}

// The amounts of a document as the form script computes them.
void computeAmounts(Doc& d)
{
    d.vat = 0;
    d.total = 0;
    bool anyReceiver = false;
    for (const Row& r : d.rows)
        anyReceiver = anyReceiver || !r.receiver.isEmpty();
    for (Row& r : d.rows) {
        if (isPayment(d.table)) {
            r.base = roundCents(units(r.net) * d.rate);
            d.total += r.net;
        } else if (isStock(d.table)) {
            r.net = roundCents(double(r.qty) * units(r.price));
            r.base = roundCents(units(r.net) * d.rate);
            if (!anyReceiver || !r.receiver.isEmpty())
                d.total += r.net;
        } else {
            r.net = roundCents(double(r.qty) * units(r.price) * (1.0 - double(r.discount) / 100.0));
            r.vat = roundCents(units(r.net) * double(r.taxRate) / 100.0);
            r.base = roundCents(units(r.net) * d.rate);
            d.vat += r.vat;
            d.total += r.net + r.vat;
        }
    }
    d.totalBase = roundCents(units(d.total) * d.rate);
}

struct DocTypeDef {
    const char* code;
    const char* table;
    const char* prefix;
};

const std::vector<DocTypeDef>& docTypes()
{
    static const std::vector<DocTypeDef> t = {
        {"SORD", "SDOrder", "SO-"},     {"SCON", "SDConsignmD", "DN-"}, {"SINV", "SDInvoice", "SI-"},
        {"SCRN", "SDInvoice", "CR-"},   {"PORD", "PDOrder", "PO-"},     {"PREC", "PDReceiptD", "GR-"},
        {"PINV", "PDInvoice", "PI-"},   {"SMOV", "DDMovement", "SM-"},  {"PROD", "DDProduction", "PR-"},
        {"SRES", "DDOrder", "RS-"},     {"BIN", "VDBank", "BI-"},       {"BOUT", "VDBank", "BO-"},
        {"CIN", "VDCash", "CI-"},       {"COUT", "VDCash", "CO-"},
    };
    return t;
}

class Demo {
public:
    Demo(uint64_t seed, Names names) : m_rng(seed), m_names(std::move(names)) {}

    void make()
    {
        makeArticles();
        makeRates();
        makeCompanies();
        makeDocuments();
        makeOldOrders();
    }

    void write(const QString& dir) const;

private:
    // The documents that meet the test, in number order.
    template <class Test>
    std::vector<const Doc*> docsWhere(Test test) const
    {
        std::vector<const Doc*> out;
        for (const Doc& d : m_docs)
            if (test(d))
                out.push_back(&d);
        std::stable_sort(out.begin(), out.end(), [](const Doc* a, const Doc* b) { return a->no < b->no; });
        return out;
    }

    // ---- registers
    void makeArticles()
    {
        int n = 1000;
        for (const GroupDef& g : groups()) {
            for (const auto& [base, variants] : g.items) {
                const QStringList vs = QString::fromUtf8(variants).split(QLatin1Char(';'));
                int64_t cost = m_rng.between(g.costLo, g.costHi);
                for (const QString& v : vs) {
                    Article a;
                    a.code = QStringLiteral("A%1").arg(++n);
                    a.kind = QString::fromUtf8(base);
                    a.variant = v;
                    a.name = a.kind + QLatin1Char(' ') + v;
                    a.unit = QString::fromLatin1(g.unit);
                    a.group = QString::fromLatin1(g.code);
                    a.tax = QString::fromLatin1(g.tax);
                    a.taxRate = 22;
                    a.type = QStringLiteral("A");
                    a.cost = cost;
                    setPrices(a);
                    m_articles.push_back(a);
                    cost = cost * m_rng.between(115, 160) / 100;   // the next size costs more
                }
            }
        }
        // Books and manuals at the reduced rate, services without stock.
        const std::vector<std::pair<const char*, int>> reduced = {
            {"Handbook of carpentry", 2400}, {"Garden planning guide", 1500}, {"Home electrics manual", 1900},
            {"Paint colour catalogue", 600}};
        for (const auto& [name, cost] : reduced) {
            Article a{QStringLiteral("A%1").arg(++n), QString::fromUtf8(name), QStringLiteral("pcs"), QStringLiteral("BOOKS"),
                      QStringLiteral("RED"), QStringLiteral("A"), cost};
            a.taxRate = 9;
            setPrices(a);
            m_articles.push_back(a);
        }
        const std::vector<std::pair<const char*, int>> services = {
            {"Delivery", 2500}, {"Installation, hour", 3200}, {"Tool rental, day", 1800}, {"Cutting service", 400}};
        for (const auto& [name, cost] : services) {
            Article a{QStringLiteral("S%1").arg(++n), QString::fromUtf8(name),
                      QString::fromUtf8(name).endsWith(QLatin1String("hour")) ? QStringLiteral("h") : QStringLiteral("pcs"),
                      QStringLiteral("SERV"), QStringLiteral("STD"), QStringLiteral("S"), cost};
            setPrices(a);
            if (m_delivery.isEmpty())
                m_delivery = a.code;
            m_articles.push_back(a);
        }
        // Kits made in the production.
        const std::vector<const char*> kits = {"Starter tool kit", "Painting kit", "Plumbing repair kit",
                                               "Garden care kit", "Safety kit"};
        for (const char* name : kits) {
            Article a{QStringLiteral("K%1").arg(++n), QString::fromUtf8(name), QStringLiteral("set"), QStringLiteral("KITS"),
                      QStringLiteral("STD"), QStringLiteral("A"), 0};
            m_kits.push_back(int(m_articles.size()));
            m_articles.push_back(a);
        }
        for (int k : m_kits) {
            std::vector<int> parts;
            while (parts.size() < 4) {
                const int p = m_rng.between(0, int(m_articles.size()) - 1);
                if (m_articles[std::size_t(p)].type == QLatin1String("A") && m_articles[std::size_t(p)].group != QLatin1String("KITS")
                    && std::find(parts.begin(), parts.end(), p) == parts.end())
                    parts.push_back(p);
            }
            int64_t cost = 0;
            for (int p : parts)
                cost += m_articles[std::size_t(p)].cost;
            m_articles[std::size_t(k)].cost = cost;
            setPrices(m_articles[std::size_t(k)]);
            m_kitParts.push_back(parts);
        }
    }

    void setPrices(Article& a)
    {
        a.retail = a.cost * m_rng.between(160, 220) / 100;
        a.retail = a.retail / 10 * 10 + 9;   // ends in 9 cents
        a.wholesale = roundCents(units(a.retail) * 0.85);
        a.exportUsd = roundCents(units(a.wholesale) / 0.92);
    }

    void makeRates()
    {
        struct Walk {
            const char* code;
            double start;
            int decimals;
        };
        for (const Walk& w : {Walk{"USD", 0.9150, 4}, Walk{"SEK", 0.0870, 5}}) {
            std::vector<Rate>& rates = m_rates[QString::fromLatin1(w.code)];
            double r = w.start;
            for (QDate d(2024, 1, 1); d.year() == 2024; d = d.addDays(7)) {
                r *= 1.0 + (m_rng.unit() - 0.5) / 100.0;
                const double rounded = std::round(r * std::pow(10.0, w.decimals)) / std::pow(10.0, w.decimals);
                rates.push_back({d, rounded});
            }
            m_rateDecimals[QString::fromLatin1(w.code)] = w.decimals;
        }
    }

    double rateOn(const QString& currency, const QDate& day) const
    {
        if (currency == QLatin1String("EUR"))
            return 1;
        double rate = 0;
        for (const Rate& r : m_rates.at(currency))
            if (r.day <= day)
                rate = r.value;
        return rate;
    }

    void makeCompanies()
    {
        struct Country {
            const char* code;
            const char* form;
            const char* currency;
            const char* tld;
            const char* phone;
            const char* vatPrefix;
            std::vector<const char*> cities;
            std::vector<const char*> streets;
        };
        const std::vector<Country> countries = {
            {"EE", "OÜ", "EUR", "ee", "+372 5", "EE", {"Tallinn", "Tartu", "Pärnu", "Narva", "Viljandi"},
             {"Pärnu mnt", "Tartu mnt", "Narva mnt", "Mustamäe tee", "Peterburi tee", "Riia"}},
            {"LV", "SIA", "EUR", "lv", "+371 2", "LV", {"Rīga", "Daugavpils", "Liepāja", "Jelgava", "Valmiera"},
             {"Brīvības iela", "Krasta iela", "Lāčplēša iela", "Dzirnavu iela", "Ulmaņa gatve"}},
            {"FI", "Oy", "EUR", "fi", "+358 40 ", "FI", {"Helsinki", "Espoo", "Tampere", "Turku", "Oulu"},
             {"Mannerheimintie", "Hämeenkatu", "Aleksanterinkatu", "Teollisuuskatu", "Satamakatu"}},
            {"SE", "AB", "SEK", "se", "+46 70 ", "SE", {"Stockholm", "Göteborg", "Malmö", "Uppsala"},
             {"Sveavägen", "Kungsgatan", "Storgatan", "Industrivägen"}},
            {"US", "Inc.", "USD", "com", "+1 617 ", "", {"Boston", "Chicago", "Seattle", "Denver"},
             {"Main Street", "Harbor Drive", "Oak Avenue", "Industrial Parkway"}},
        };
        const std::vector<const char*> first = {"Nordic", "Baltic", "Lakeside", "Northern", "Harbour", "Granite", "Pine",
                                                "Amber", "Birch", "Coastal", "Summit", "Meadow", "Riverside", "Oak",
                                                "Silver", "Linden", "Forest", "Stone", "Iron", "Maple", "Aurora", "Polar"};
        const std::vector<const char*> second = {"Build", "Timber", "Hardware", "Construction", "Interiors", "Renovation",
                                                 "Supply", "Trade", "Systems", "Homes", "Works", "Tools", "Engineering",
                                                 "Projects", "Carpentry"};
        const std::vector<const char*> firstNames = {"Mari", "Kadri", "Jaan", "Tõnu", "Liis", "Andris", "Ilze", "Jānis",
                                                     "Laura", "Mikko", "Aino", "Juha", "Sanna", "Erik", "Karin", "Lars",
                                                     "Emma", "John", "Sarah", "Michael", "Anna", "Peeter", "Kristīne", "Ville"};
        const std::vector<const char*> lastNames = {"Tamm", "Saar", "Kask", "Mägi", "Ozoliņš", "Bērziņš", "Kalniņa",
                                                    "Virtanen", "Korhonen", "Mäkinen", "Nieminen", "Andersson",
                                                    "Johansson", "Lindberg", "Smith", "Johnson", "Miller", "Rebane",
                                                    "Liepa", "Lehtonen"};
        QSet<QString> used;
        for (int i = 1; i <= 100; ++i) {
            // Most partners are from the Baltic states and Finland.
            const int roll = m_rng.between(1, 100);
            const Country& c = countries[roll <= 40 ? 0 : roll <= 60 ? 1 : roll <= 82 ? 2 : roll <= 92 ? 3 : 4];
            QString base;
            do
                base = QString::fromUtf8(m_rng.pick(first)) + QLatin1Char(' ') + QString::fromUtf8(m_rng.pick(second));
            while (used.contains(base));
            used.insert(base);
            Company co;
            co.code = QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'));
            co.name = base + QLatin1Char(' ') + QString::fromUtf8(c.form);
            co.country = QString::fromLatin1(c.code);
            co.currency = QString::fromLatin1(c.currency);
            co.supplier = i <= 20;
            const int t = m_rng.between(1, 10);
            co.term = t <= 5 ? QStringLiteral("NET14") : t <= 8 ? QStringLiteral("NET30") : t == 9 ? QStringLiteral("NET7") : QStringLiteral("NET0");
            co.termDays = co.term == QLatin1String("NET14") ? 14 : co.term == QLatin1String("NET30") ? 30 : co.term == QLatin1String("NET7") ? 7 : 0;
            co.priceList = co.currency == QLatin1String("USD") ? QStringLiteral("EXPORT")
                           : m_rng.chance(40)                     ? QStringLiteral("WHOLESALE")
                                                                  : QStringLiteral("RETAIL");
            co.regNo = QString::number(m_rng.between(10000000, 99999999));
            if (c.vatPrefix[0])
                co.vatNo = QString::fromLatin1(c.vatPrefix) + QString::number(m_rng.between(100000000, 999999999));
            co.address = QStringLiteral("%1 %2, %3").arg(QString::fromUtf8(m_rng.pick(c.streets))).arg(m_rng.between(1, 120)).arg(QString::fromUtf8(m_rng.pick(c.cities)));
            co.phone = QString::fromLatin1(c.phone) + QString::number(m_rng.between(1000000, 9999999));
            QString slug = base.toLower();
            slug.replace(QLatin1Char(' '), QLatin1Char('-'));
            co.email = QStringLiteral("info@") + slug + QLatin1Char('.') + QString::fromLatin1(c.tld);
            co.creditLimit = int64_t(m_rng.pick(std::vector<int>{0, 5000, 10000, 20000})) * 100;
            m_companies.push_back(co);
            const int contacts = m_rng.between(1, 3);
            for (int k = 0; k < contacts; ++k) {
                const QString f = QString::fromUtf8(m_rng.pick(firstNames));
                const QString l = QString::fromUtf8(m_rng.pick(lastNames));
                QString name = f + QLatin1Char(' ') + l;
                bool twice = false;
                for (const auto& [company, existing] : m_contacts)
                    twice = twice || (company == co.code && existing == name);
                if (twice)
                    continue;
                m_contacts.emplace_back(co.code, name);
            }
        }
    }

    // ---- documents
    QDate someDay(const QDate& from, const QDate& to)
    {
        QDate d = from.addDays(m_rng.between(0, int(from.daysTo(to))));
        while (d.dayOfWeek() > 5)
            d = d.addDays(1);
        return d;
    }

    const Article& article(const QString& code) const
    {
        for (const Article& a : m_articles)
            if (a.code == code)
                return a;
        throw std::runtime_error("no article");
    }

    const Company& company(const QString& code) const
    {
        for (const Company& c : m_companies)
            if (c.code == code)
                return c;
        throw std::runtime_error("no company");
    }

    int64_t listPrice(const Article& a, const QString& list) const
    {
        return list == QLatin1String("EXPORT") ? a.exportUsd : list == QLatin1String("WHOLESALE") ? a.wholesale : a.retail;
    }

    QString listCurrency(const QString& list) const
    {
        return list == QLatin1String("EXPORT") ? QStringLiteral("USD") : QStringLiteral("EUR");
    }

    // The price of an article in the document's currency, as the form
    // script converts it from the price list.
    int64_t priceFor(const Article& a, const Doc& d) const
    {
        const int64_t p = listPrice(a, d.priceList);
        const QString cur = listCurrency(d.priceList);
        if (cur == d.currency)
            return p;
        return roundCents(units(p) * rateOn(cur, d.date) / d.rate);
    }

    std::vector<int> stockArticles(int count)
    {
        std::vector<int> out;
        while (int(out.size()) < count) {
            const int i = m_rng.between(0, int(m_articles.size()) - 1);
            const Article& a = m_articles[std::size_t(i)];
            if (a.type == QLatin1String("A") && a.group != QLatin1String("KITS") && std::find(out.begin(), out.end(), i) == out.end())
                out.push_back(i);
        }
        return out;
    }

    int addDoc(Doc d)
    {
        computeAmounts(d);
        m_docs.push_back(std::move(d));
        return int(m_docs.size()) - 1;
    }

    Doc head(const QString& table, const QString& type, const QDate& date, const Company& c)
    {
        Doc d;
        d.table = table;
        d.docType = type;
        d.date = date;
        d.partner = c.code;
        d.currency = c.currency;
        d.rate = rateOn(c.currency, date);
        d.term = c.term;
        d.termDays = c.termDays;
        return d;
    }

    void makeDocuments()
    {
        const QDate yearStart(2024, 1, 2), yearEnd(2024, 12, 20);
        std::vector<const Company*> suppliers, customers;
        for (const Company& c : m_companies)
            (c.supplier ? suppliers : customers).push_back(&c);

        // Purchases: order, receipt into the main store, invoice.
        for (int i = 0; i < 40; ++i) {
            const Company& s = *suppliers[std::size_t(m_rng.between(0, int(suppliers.size()) - 1))];
            Doc o = head(QStringLiteral("PDOrder"), QStringLiteral("PORD"), someDay(yearStart, yearEnd.addDays(-20)), s);
            o.store = QStringLiteral("MAIN");
            o.dealDate = o.date.addDays(m_rng.between(3, 10));
            for (int a : stockArticles(m_rng.between(3, 8))) {
                const Article& art = m_articles[std::size_t(a)];
                Row r;
                r.article = art.code;
                r.qty = m_rng.between(2, 20) * 5;
                r.price = s.currency == QLatin1String("EUR") ? art.cost : roundCents(units(art.cost) / o.rate);
                r.discount = m_rng.chance(25) ? 3 : 0;
                r.tax = art.tax;
                r.taxRate = art.taxRate;
                o.rows.push_back(r);
            }
            const int order = addDoc(o);
            Doc rc = head(QStringLiteral("PDReceiptD"), QStringLiteral("PREC"), someDay(o.dealDate, o.dealDate.addDays(3)), s);
            rc.currency = QStringLiteral("EUR");
            rc.rate = 1;
            rc.store = QStringLiteral("MAIN");
            rc.sourceDocNo = QStringLiteral("DEL-%1").arg(m_rng.between(10000, 99999));
            Doc inv = head(QStringLiteral("PDInvoice"), QStringLiteral("PINV"), rc.date, s);
            inv.store = QStringLiteral("MAIN");
            inv.sourceDocNo = QStringLiteral("INV-%1").arg(m_rng.between(100000, 999999));
            for (const Row& r : m_docs[std::size_t(order)].rows) {
                Row in;
                in.article = r.article;
                in.qty = r.qty;
                in.price = roundCents(units(r.price) * (1.0 - double(r.discount) / 100.0) * m_docs[std::size_t(order)].rate);
                in.receiver = QStringLiteral("MAIN");
                rc.rows.push_back(in);
                Row ir = r;
                if (inv.currency != QLatin1String("EUR"))
                    ir.price = roundCents(units(article(r.article).cost) / inv.rate);
                inv.rows.push_back(ir);
            }
            const int receipt = addDoc(rc);
            const int invoice = addDoc(inv);
            m_docs[std::size_t(order)].next = {receipt, invoice};
            m_purchaseInvoices.push_back(invoice);
        }

        // Sales: order, consignment note from the main store, invoice.
        for (int i = 0; i < 80; ++i) {
            const Company& c = *customers[std::size_t(m_rng.between(0, int(customers.size()) - 1))];
            Doc o = head(QStringLiteral("SDOrder"), QStringLiteral("SORD"), someDay(yearStart, yearEnd.addDays(-10)), c);
            o.priceList = c.priceList;
            o.store = QStringLiteral("MAIN");
            o.dealDate = o.date.addDays(m_rng.between(1, 7));
            for (int a : stockArticles(m_rng.between(2, 7)))
                o.rows.push_back(saleRow(m_articles[std::size_t(a)], o));
            if (m_rng.chance(20)) {
                Row r = saleRow(article(m_delivery), o);
                r.qty = 1;
                o.rows.push_back(r);
            }
            const int order = addDoc(o);
            if (i >= 70)
                continue;   // still open
            Doc dn = head(QStringLiteral("SDConsignmD"), QStringLiteral("SCON"), someDay(o.dealDate, o.dealDate.addDays(2)), c);
            dn.currency = QStringLiteral("EUR");
            dn.rate = 1;
            dn.store = QStringLiteral("MAIN");
            Doc inv = head(QStringLiteral("SDInvoice"), QStringLiteral("SINV"), dn.date, c);
            inv.priceList = c.priceList;
            inv.store = QStringLiteral("MAIN");
            for (const Row& r : m_docs[std::size_t(order)].rows) {
                const Article& art = article(r.article);
                if (art.type == QLatin1String("A")) {
                    Row out;
                    out.article = r.article;
                    out.qty = r.qty;
                    out.price = art.cost;
                    out.sender = QStringLiteral("MAIN");
                    dn.rows.push_back(out);
                }
                Row ir = r;
                if (inv.rate != m_docs[std::size_t(order)].rate)
                    ir.price = priceFor(art, inv);
                inv.rows.push_back(ir);
            }
            const int note = addDoc(dn);
            const int invoice = addDoc(inv);
            m_docs[std::size_t(order)].next = {note, invoice};
            m_docs[std::size_t(note)].next = {invoice};
            m_salesInvoices.push_back(invoice);
        }

        // Shop sales: invoices straight from the shop, most paid in cash.
        for (int i = 0; i < 30; ++i) {
            const Company& c = *customers[std::size_t(m_rng.between(0, int(customers.size()) - 1))];
            Doc inv = head(QStringLiteral("SDInvoice"), QStringLiteral("SINV"), someDay(yearStart, yearEnd), c);
            inv.currency = QStringLiteral("EUR");
            inv.rate = 1;
            inv.priceList = QStringLiteral("RETAIL");
            inv.store = QStringLiteral("SHOP");
            inv.term = QStringLiteral("NET0");
            inv.termDays = 0;
            for (int a : stockArticles(m_rng.between(1, 4))) {
                Row r = saleRow(m_articles[std::size_t(a)], inv);
                r.qty = m_rng.between(1, 6);
                r.discount = 0;
                inv.rows.push_back(r);
            }
            const int invoice = addDoc(inv);
            m_shopInvoices.push_back(invoice);
        }

        // Credit notes: goods returned from a few invoices, one note each.
        std::vector<int> credited;
        for (int i = 0; int(credited.size()) < 6 && i < 100; ++i) {
            const int of = m_salesInvoices[std::size_t(m_rng.between(0, int(m_salesInvoices.size()) - 1))];
            const Doc& orig = m_docs[std::size_t(of)];
            if (std::find(credited.begin(), credited.end(), of) != credited.end())
                continue;
            credited.push_back(of);
            Doc cn = orig;
            cn.docType = QStringLiteral("SCRN");
            cn.date = orig.date.addDays(m_rng.between(3, 20));
            while (cn.date.dayOfWeek() > 5)
                cn.date = cn.date.addDays(1);
            cn.rate = rateOn(cn.currency, cn.date);
            cn.next.clear();
            cn.rows.clear();
            cn.comments = QStringLiteral("Goods returned");
            for (std::size_t k = 0; k < orig.rows.size() && cn.rows.size() < 2; ++k) {
                if (m_rng.chance(50) || k + 1 == orig.rows.size()) {
                    Row r = orig.rows[k];
                    r.qty = -std::max(1, r.qty / 2);
                    cn.rows.push_back(r);
                }
            }
            const int credit = addDoc(cn);
            m_docs[std::size_t(of)].next.push_back(credit);
        }

        // Reservations of goods for customers.
        for (int i = 0; i < 15; ++i) {
            const Company& c = *customers[std::size_t(m_rng.between(0, int(customers.size()) - 1))];
            Doc r = head(QStringLiteral("DDOrder"), QStringLiteral("SRES"), someDay(yearStart, yearEnd), c);
            r.currency = QStringLiteral("EUR");
            r.rate = 1;
            r.priceList = c.currency == QLatin1String("USD") ? QStringLiteral("WHOLESALE") : c.priceList;
            r.store = QStringLiteral("MAIN");
            r.dealDate = r.date.addDays(m_rng.between(7, 30));
            for (int a : stockArticles(m_rng.between(2, 5)))
                r.rows.push_back(saleRow(m_articles[std::size_t(a)], r));
            addDoc(r);
        }

        // Stock movements from the main store to the shop.
        for (int i = 0; i < 15; ++i) {
            Doc m;
            m.table = QStringLiteral("DDMovement");
            m.docType = QStringLiteral("SMOV");
            m.date = someDay(yearStart, yearEnd);
            m.comments = QStringLiteral("Goods for the shop");
            for (int a : stockArticles(m_rng.between(2, 6))) {
                Row r;
                r.article = m_articles[std::size_t(a)].code;
                r.qty = m_rng.between(2, 12);
                r.price = m_articles[std::size_t(a)].cost;
                r.sender = QStringLiteral("MAIN");
                r.receiver = QStringLiteral("SHOP");
                m.rows.push_back(r);
            }
            addDoc(m);
        }

        // Production of kits from their parts.
        for (int i = 0; i < 10; ++i) {
            const int k = m_rng.between(0, int(m_kits.size()) - 1);
            const Article& kit = m_articles[std::size_t(m_kits[std::size_t(k)])];
            Doc p;
            p.table = QStringLiteral("DDProduction");
            p.docType = QStringLiteral("PROD");
            p.date = someDay(yearStart, yearEnd);
            const int qty = m_rng.between(2, 10);
            p.comments = QStringLiteral("%1 x %2").arg(qty).arg(kit.name);
            Row made;
            made.article = kit.code;
            made.qty = qty;
            made.price = kit.cost;
            made.receiver = QStringLiteral("MAIN");
            p.rows.push_back(made);
            for (int part : m_kitParts[std::size_t(k)]) {
                Row r;
                r.article = m_articles[std::size_t(part)].code;
                r.qty = qty;
                r.price = m_articles[std::size_t(part)].cost;
                r.sender = QStringLiteral("MAIN");
                p.rows.push_back(r);
            }
            addDoc(p);
        }

        makePayments();
        number();
    }

    // Orders of the year before, done with (final): what the archive's
    // deletion of old sales and purchase orders acts on; the last sales order
    // is still open, so the page shows that only final ones go. Made after the
    // year's documents, whose numbers and amounts stay as they were; numbered
    // in a series of their own ("SO-2023-001").
    void makeOldOrders()
    {
        const QDate from(2023, 2, 1), to(2023, 11, 30);
        std::vector<const Company*> suppliers, customers;
        for (const Company& c : m_companies)
            if (c.currency == QLatin1String("EUR"))
                (c.supplier ? suppliers : customers).push_back(&c);
        std::vector<int> sales, purchases;
        for (int i = 0; i < 6; ++i) {
            const Company& c = *customers[std::size_t(m_rng.between(0, int(customers.size()) - 1))];
            Doc o = head(QStringLiteral("SDOrder"), QStringLiteral("SORD"), someDay(from, to), c);
            o.priceList = c.priceList;
            o.store = QStringLiteral("MAIN");
            o.dealDate = o.date.addDays(m_rng.between(1, 7));
            o.state = QStringLiteral("F");
            o.earlier = true;
            for (int a : stockArticles(m_rng.between(2, 4)))
                o.rows.push_back(saleRow(m_articles[std::size_t(a)], o));
            sales.push_back(addDoc(o));
        }
        for (int i = 0; i < 4; ++i) {
            const Company& s = *suppliers[std::size_t(m_rng.between(0, int(suppliers.size()) - 1))];
            Doc o = head(QStringLiteral("PDOrder"), QStringLiteral("PORD"), someDay(from, to), s);
            o.store = QStringLiteral("MAIN");
            o.dealDate = o.date.addDays(m_rng.between(3, 10));
            o.state = QStringLiteral("F");
            o.earlier = true;
            for (int a : stockArticles(m_rng.between(2, 4))) {
                const Article& art = m_articles[std::size_t(a)];
                Row r;
                r.article = art.code;
                r.qty = m_rng.between(2, 10) * 5;
                r.price = art.cost;
                r.tax = art.tax;
                r.taxRate = art.taxRate;
                o.rows.push_back(r);
            }
            purchases.push_back(addDoc(o));
        }
        for (std::vector<int>* kind : {&sales, &purchases}) {
            std::stable_sort(kind->begin(), kind->end(),
                             [&](int a, int b) { return m_docs[std::size_t(a)].date < m_docs[std::size_t(b)].date; });
            int n = 0;
            for (int d : *kind)
                m_docs[std::size_t(d)].no = (kind == &sales ? QStringLiteral("SO-2023-") : QStringLiteral("PO-2023-"))
                                            + QStringLiteral("%1").arg(++n, 3, 10, QLatin1Char('0'));
        }
        m_docs[std::size_t(sales.back())].state.clear();   // the last sales order is still open
    }

    Row saleRow(const Article& a, const Doc& d)
    {
        Row r;
        r.article = a.code;
        r.qty = m_rng.between(1, 12);
        r.price = priceFor(a, d);
        const int roll = m_rng.between(1, 10);
        r.discount = roll <= 6 ? 0 : roll <= 8 ? 5 : 10;
        r.tax = a.tax;
        r.taxRate = a.taxRate;
        return r;
    }

    void makePayments()
    {
        const QDate last(2024, 12, 31);
        auto bankOf = [](const QString& currency) -> QString { return QStringLiteral("BANK-") + currency; };
        auto pay = [&](int invoice, bool outgoing, bool cash, int lo, int hi, int percent) {
            const Doc& inv = m_docs[std::size_t(invoice)];
            Doc p;
            p.table = cash ? QStringLiteral("VDCash") : QStringLiteral("VDBank");
            p.docType = cash ? (outgoing ? QStringLiteral("COUT") : QStringLiteral("CIN"))
                             : (outgoing ? QStringLiteral("BOUT") : QStringLiteral("BIN"));
            p.date = inv.date.addDays(m_rng.between(lo, hi));
            while (p.date.dayOfWeek() > 5)
                p.date = p.date.addDays(1);
            if (p.date > last)
                return;
            p.partner = inv.partner;
            p.currency = inv.currency;
            p.rate = rateOn(p.currency, p.date);
            p.outgoing = outgoing;
            if (cash)
                p.cash = QStringLiteral("CASH");
            else
                p.bank = bankOf(inv.currency);
            Row r;
            r.sourceDoc = QString::number(invoice);   // numbered later
            // A credit note is paid back: what is paid is a positive amount.
            const int64_t due = inv.total < 0 ? -inv.total : inv.total;
            r.docAmount = due;
            r.net = percent == 100 ? due : roundCents(units(due) * percent / 100.0);
            p.rows.push_back(r);
            const int payment = addDoc(p);
            m_docs[std::size_t(invoice)].next.push_back(payment);
        };
        for (int inv : m_salesInvoices)
            if (m_rng.chance(85))
                pay(inv, false, false, 5, 40, m_rng.chance(10) ? 50 : 100);
        for (int inv : m_shopInvoices)
            if (m_rng.chance(80))
                pay(inv, false, true, 0, 0, 100);
            else
                pay(inv, false, false, 1, 10, 100);
        for (int inv : m_purchaseInvoices)
            if (m_rng.chance(90))
                pay(inv, true, false, 5, 30, 100);
        // Credit notes paid back in cash.
        for (std::size_t i = 0; i < m_docs.size(); ++i)
            if (m_docs[i].docType == QLatin1String("SCRN") && m_rng.chance(50))
                pay(int(i), true, true, 1, 5, 100);
    }

    // Numbers per series in date order.
    void number()
    {
        std::map<QString, std::vector<int>> bySeries;
        for (int i = 0; i < int(m_docs.size()); ++i)
            bySeries[m_docs[std::size_t(i)].docType].push_back(i);
        for (auto& [type, docs] : bySeries) {
            std::stable_sort(docs.begin(), docs.end(), [&](int a, int b) { return m_docs[std::size_t(a)].date < m_docs[std::size_t(b)].date; });
            QString prefix;
            for (const DocTypeDef& t : docTypes())
                if (type == QLatin1String(t.code))
                    prefix = QString::fromLatin1(t.prefix);
            int n = 0;
            for (int d : docs)
                m_docs[std::size_t(d)].no = prefix + QStringLiteral("%1").arg(++n, 5, 10, QLatin1Char('0'));
            m_nextNo[type] = n + 1;
        }
        for (Doc& d : m_docs)
            for (Row& r : d.rows)
                if (!r.sourceDoc.isEmpty())
                    r.sourceDoc = m_docs[std::size_t(r.sourceDoc.toInt())].no;
    }

    Rng m_rng;
    Names m_names;
    std::vector<Article> m_articles;
    std::vector<int> m_kits;
    QString m_delivery;
    std::vector<std::vector<int>> m_kitParts;
    std::map<QString, std::vector<Rate>> m_rates;
    std::map<QString, int> m_rateDecimals;
    std::vector<Company> m_companies;
    std::vector<std::pair<QString, QString>> m_contacts;
    std::vector<Doc> m_docs;
    std::vector<int> m_salesInvoices, m_shopInvoices, m_purchaseInvoices;
    std::map<QString, int> m_nextNo;
};

// ---------------------------------------------------------------- writing

TableData table(const QString& name, const QStringList& key, const QStringList& columns)
{
    TableData t;
    t.table = name;
    t.key = key;
    for (const QString& heading : columns) {
        TableColumn c;
        if (const qsizetype at = heading.indexOf(QLatin1Char('@')); at >= 0) {
            c.name = heading.left(at);
            c.language = heading.mid(at + 1);
            t.columns.push_back(c);
            continue;
        }
        const qsizetype arrow = heading.indexOf(QLatin1Char('>'));
        c.name = arrow < 0 ? heading : heading.left(arrow);
        if (arrow >= 0) {
            const QString target = heading.mid(arrow + 1);
            const qsizetype dot = target.indexOf(QLatin1Char('.'));
            c.linkKey = dot < 0 ? target : target.mid(dot + 1);
            c.linkTable = dot < 0 ? QString() : target.left(dot);
        }
        t.columns.push_back(c);
    }
    return t;
}

// The columns of a text in the other languages: "Name@et", "Name@lv", "Name@fi".
QStringList inLanguages(const QString& column)
{
    return {column + QStringLiteral("@et"), column + QStringLiteral("@lv"), column + QStringLiteral("@fi")};
}

// The Estonian, Latvian and Finnish of an English text of the demo's names
// (source/demo-names.tsv); a text the table lacks is an error of the
// generator (required), or no text.
QStringList translated(const Names& names, const QString& english, bool required = true)
{
    const auto it = names.find(english.toCaseFolded());
    if (it != names.end())
        return {it->et, it->lv, it->fi};
    if (required)
        throw std::runtime_error(QStringLiteral("no translation of \"%1\" in demo-names.tsv").arg(english).toStdString());
    return {QString(), QString(), QString()};
}

// An article's name in Estonian, Latvian and Finnish: its kind and its
// variant translated apart; a variant without a row (a size) as it is.
QStringList articleNames(const Names& names, const Article& a)
{
    if (a.variant.isEmpty())
        return translated(names, a.name);
    const QStringList kind = translated(names, a.kind);
    const QStringList variant = translated(names, a.variant, false);
    QStringList out;
    for (int i = 0; i < kind.size(); ++i)
        out << kind[i] + QLatin1Char(' ') + (variant[i].isEmpty() ? a.variant : variant[i]);
    return out;
}

void add(TableData& t, const QStringList& cells)
{
    TableRow r;
    for (const QString& c : cells)
        r.cells << (c.isEmpty() ? QString() : c);
    t.rows.push_back(r);
}

void save(const QString& dir, const QString& file, const QString& comment, const TableData& t)
{
    QFile f(dir + QLatin1Char('/') + file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("%1: cannot be written").arg(f.fileName()).toStdString());
    f.write((QStringLiteral("# ") + comment + QStringLiteral("\n# Written by tools/templategen (demo data); do not edit by hand.\n") + t.toText()).toUtf8());
}

void Demo::write(const QString& dir) const
{
    QDir().mkpath(dir);

    const QStringList names = inLanguages(QStringLiteral("Name"));
    TableData groupsFile =
        table(QStringLiteral("GRArticleCat"), {QStringLiteral("Code")}, QStringList{QStringLiteral("Code"), QStringLiteral("Name")} + names);
    const auto named = [this](QStringList cells, int name) { return cells + translated(m_names, cells[name]); };
    for (const GroupDef& g : groups())
        add(groupsFile, named({QString::fromLatin1(g.code), QString::fromUtf8(g.name)}, 1));
    add(groupsFile, named({QStringLiteral("BOOKS"), QStringLiteral("Books and manuals")}, 1));
    add(groupsFile, named({QStringLiteral("SERV"), QStringLiteral("Services")}, 1));
    add(groupsFile, named({QStringLiteral("KITS"), QStringLiteral("Kits")}, 1));
    save(dir, QStringLiteral("GRArticleCat.qeldata"), QStringLiteral("Article groups."), groupsFile);

    TableData arts = table(QStringLiteral("GRArticle"), {QStringLiteral("Code")},
                           QStringList{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("ArticleType"), QStringLiteral("IDGRUnit>Code"),
                                       QStringLiteral("IDGRArticleCat>Code"), QStringLiteral("IDGRTax>Code"), QStringLiteral("Cost")} + names);
    for (const Article& a : m_articles)
        add(arts, QStringList{a.code, a.name, a.type, a.unit, a.group, a.tax, money(a.cost)} + articleNames(m_names, a));
    save(dir, QStringLiteral("GRArticle.qeldata"), QStringLiteral("Articles: the cost price in the base currency."), arts);

    // Every article in its group's relation rows, which a search restricted to a group reads.
    TableData groupRel = table(QStringLiteral("GRArticleCATREL"), {QStringLiteral("IDGRArticle"), QStringLiteral("IDGRArticleCat")},
                               {QStringLiteral("IDGRArticle>Code"), QStringLiteral("IDGRArticleCat>Code")});
    for (const Article& a : m_articles)
        if (!a.group.isEmpty())
            add(groupRel, {a.code, a.group});
    save(dir, QStringLiteral("GRArticleCATREL.qeldata"), QStringLiteral("The groups of the articles."), groupRel);

    TableData cur = table(QStringLiteral("GRCurrency"), {QStringLiteral("Code")},
                          QStringList{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("FixedRate"), QStringLiteral("DivThreshold")} + names);
    add(cur, named({QStringLiteral("USD"), QStringLiteral("US dollar"), QStringLiteral("0.92"), QStringLiteral("1")}, 1));
    add(cur, named({QStringLiteral("SEK"), QStringLiteral("Swedish krona"), QStringLiteral("0.087"), QStringLiteral("1")}, 1));
    save(dir, QStringLiteral("GRCurrency.qeldata"), QStringLiteral("Foreign currencies with daily rates."), cur);

    TableData rates = table(QStringLiteral("GRCurValue"), {QStringLiteral("IDGRCurrency"), QStringLiteral("ChangeDate")},
                            {QStringLiteral("IDGRCurrency>Code"), QStringLiteral("ChangeDate"), QStringLiteral("ConversionRate")});
    for (const auto& [code, list] : m_rates)
        for (const Rate& r : list)
            add(rates, {code, dayText(r.day), rateText(r.value, m_rateDecimals.at(code))});
    save(dir, QStringLiteral("GRCurValue.qeldata"), QStringLiteral("Weekly rates: one unit of the currency in the base currency."), rates);

    TableData lists = table(QStringLiteral("GRPriceList"), {QStringLiteral("Code")},
                            QStringList{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("IDGRCurrency>Code"), QStringLiteral("BeginDate")} + names);
    add(lists, named({QStringLiteral("RETAIL"), QStringLiteral("Retail prices"), QStringLiteral("EUR"), QStringLiteral("2024-01-01")}, 1));
    add(lists, named({QStringLiteral("WHOLESALE"), QStringLiteral("Wholesale prices"), QStringLiteral("EUR"), QStringLiteral("2024-01-01")}, 1));
    add(lists, named({QStringLiteral("EXPORT"), QStringLiteral("Export prices (USD)"), QStringLiteral("USD"), QStringLiteral("2024-01-01")}, 1));
    save(dir, QStringLiteral("GRPriceList.qeldata"), QStringLiteral("Price lists."), lists);

    TableData prices = table(QStringLiteral("GRPriceListRel"), {QStringLiteral("IDGRPriceList"), QStringLiteral("IDGRArticle")},
                             {QStringLiteral("IDGRPriceList>Code"), QStringLiteral("IDGRArticle>Code"), QStringLiteral("Price"), QStringLiteral("BeginDate")});
    for (const char* list : {"RETAIL", "WHOLESALE", "EXPORT"})
        for (const Article& a : m_articles) {
            const int64_t p = QLatin1String(list) == QLatin1String("EXPORT") ? a.exportUsd
                              : QLatin1String(list) == QLatin1String("WHOLESALE") ? a.wholesale : a.retail;
            add(prices, {QString::fromLatin1(list), a.code, money(p), QStringLiteral("2024-01-01")});
        }
    save(dir, QStringLiteral("GRPriceListRel.qeldata"), QStringLiteral("Prices of every article in every price list."), prices);

    TableData stores = table(QStringLiteral("DRStore"), {QStringLiteral("Code")},
                             QStringList{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("IDGRPriceList>Code")} + names);
    add(stores, named({QStringLiteral("MAIN"), QStringLiteral("Main warehouse"), QStringLiteral("WHOLESALE")}, 1));
    add(stores, named({QStringLiteral("SHOP"), QStringLiteral("Shop"), QStringLiteral("RETAIL")}, 1));
    save(dir, QStringLiteral("DRStore.qeldata"), QStringLiteral("Stores."), stores);

    TableData emps = table(QStringLiteral("EREmployee"), {QStringLiteral("Code")},
                           {QStringLiteral("Code"), QStringLiteral("FirstName"), QStringLiteral("SurName"), QStringLiteral("E_Mail")});
    const std::vector<std::pair<const char*, const char*>> people = {
        {"Kati", "Karu"}, {"Martin", "Ilves"}, {"Elina", "Ozola"}, {"Oskar", "Lind"},
        {"Helmi", "Laine"}, {"Rasmus", "Kuusk"}, {"Signe", "Vītola"}, {"Teemu", "Salo"}};
    int e = 0;
    for (const auto& [f, l] : people) {
        const QString first = QString::fromUtf8(f), last = QString::fromUtf8(l);
        add(emps, {QStringLiteral("E%1").arg(++e, 2, 10, QLatin1Char('0')), first, last,
                   first.toLower() + QLatin1Char('.') + QStringLiteral("%1@demo.example").arg(e)});
    }
    save(dir, QStringLiteral("EREmployee.qeldata"), QStringLiteral("Employees."), emps);

    TableData comps = table(QStringLiteral("GRCompany"), {QStringLiteral("Code")},
                            {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("RegNo"), QStringLiteral("VatNo"),
                             QStringLiteral("Address"), QStringLiteral("Phone"), QStringLiteral("E_Mail"), QStringLiteral("CreditLimit"),
                             QStringLiteral("IDGRCurrency>Code"), QStringLiteral("IDGRTermPayment>Code"), QStringLiteral("IDGRPriceList>Code")});
    for (const Company& c : m_companies)
        add(comps, {c.code, c.name, c.regNo, c.vatNo, c.address, c.phone, c.email, money(c.creditLimit), c.currency, c.term,
                    c.supplier ? QString() : c.priceList});
    save(dir, QStringLiteral("GRCompany.qeldata"), QStringLiteral("Companies: suppliers C001-C020, customers after them."), comps);

    TableData contacts = table(QStringLiteral("GRCompContPerson"), {QStringLiteral("IDGRCompany"), QStringLiteral("Name")},
                               {QStringLiteral("IDGRCompany>Code"), QStringLiteral("Name"), QStringLiteral("Phone"), QStringLiteral("E_Mail")});
    for (const auto& [company, name] : m_contacts) {
        QString mail = name.toLower();
        mail.replace(QLatin1Char(' '), QLatin1Char('.'));
        const QString domain = this->company(company).email.section(QLatin1Char('@'), 1);
        add(contacts, {company, name, this->company(company).phone.left(this->company(company).phone.size() - 3) + QStringLiteral("%1").arg(int(mail.size()) * 7 % 1000, 3, 10, QLatin1Char('0')),
                       mail + QLatin1Char('@') + domain});
    }
    save(dir, QStringLiteral("GRCompContPerson.qeldata"), QStringLiteral("Contact persons of the companies."), contacts);

    TableData banks = table(QStringLiteral("GRBankAccount"), {QStringLiteral("Code")},
                            QStringList{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("AccountNo"), QStringLiteral("IDGRCurrency>Code")} + names);
    add(banks, named({QStringLiteral("BANK-EUR"), QStringLiteral("Current account EUR"), QStringLiteral("EE382200221020145685"), QStringLiteral("EUR")}, 1));
    add(banks, named({QStringLiteral("BANK-USD"), QStringLiteral("Current account USD"), QStringLiteral("EE472200221020145693"), QStringLiteral("USD")}, 1));
    add(banks, named({QStringLiteral("BANK-SEK"), QStringLiteral("Current account SEK"), QStringLiteral("EE122200221020145707"), QStringLiteral("SEK")}, 1));
    save(dir, QStringLiteral("GRBankAccount.qeldata"), QStringLiteral("The company's own bank accounts."), banks);

    TableData desks = table(QStringLiteral("VRCashDesk"), {QStringLiteral("Code")},
                            QStringList{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("IDGRCurrency>Code")} + names);
    add(desks, named({QStringLiteral("CASH"), QStringLiteral("Shop cash desk"), QStringLiteral("EUR")}, 1));
    save(dir, QStringLiteral("VRCashDesk.qeldata"), QStringLiteral("Cash desks."), desks);

    // Document heads, one file per kind.
    const std::vector<std::pair<const char*, const char*>> kinds = {
        {"SDOrder", "Sales orders."}, {"SDConsignmD", "Consignment notes."}, {"SDInvoice", "Sales invoices and credit notes."},
        {"PDOrder", "Purchase orders."}, {"PDReceiptD", "Receipts of goods."}, {"PDInvoice", "Purchase invoices."},
        {"DDMovement", "Stock movements."}, {"DDProduction", "Production of kits."}, {"DDOrder", "Reservations."},
        {"VDBank", "Bank payments."}, {"VDCash", "Cash payments."}};
    for (const auto& [kind, comment] : kinds) {
        const QString k = QString::fromLatin1(kind);
        QStringList cols = {QStringLiteral("DocNo"), QStringLiteral("DocDate"), QStringLiteral("IDGRDocType>Code")};
        const bool partner = k != QLatin1String("DDMovement") && k != QLatin1String("DDProduction");
        const bool trade = k == QLatin1String("SDOrder") || k == QLatin1String("SDInvoice") || k == QLatin1String("PDOrder")
                           || k == QLatin1String("PDInvoice") || k == QLatin1String("DDOrder");
        const bool store = k != QLatin1String("DDMovement") && k != QLatin1String("DDProduction") && !isPayment(k);
        if (partner)
            cols << QStringLiteral("IDPartner>Code");
        cols << QStringLiteral("IDGRCurrency>Code") << QStringLiteral("ExchangeRate");
        if (k == QLatin1String("SDOrder") || k == QLatin1String("SDInvoice") || k == QLatin1String("PDOrder") || k == QLatin1String("PDInvoice"))
            cols << QStringLiteral("IDGRTermPayment>Code");
        if (k == QLatin1String("SDOrder") || k == QLatin1String("SDInvoice"))
            cols << QStringLiteral("IDGRPriceList>Code");
        if (k == QLatin1String("SDInvoice") || k == QLatin1String("PDInvoice"))
            cols << QStringLiteral("DueDate");
        if (k == QLatin1String("SDOrder") || k == QLatin1String("PDOrder") || k == QLatin1String("DDOrder"))
            cols << QStringLiteral("DealDate");
        if (store)
            cols << QStringLiteral("IDDRStore>Code");
        if (k == QLatin1String("VDBank"))
            cols << QStringLiteral("IDGRBankAccount>Code");
        if (k == QLatin1String("VDCash"))
            cols << QStringLiteral("IDVRCashDesk>Code");
        if (isPayment(k))
            cols << QStringLiteral("IsOutGo");
        cols << QStringLiteral("SourceDocNo");
        if (trade)
            cols << QStringLiteral("VatAmount");
        cols << QStringLiteral("TotalAmount") << QStringLiteral("TotalAmountBase") << QStringLiteral("Comments")
             << inLanguages(QStringLiteral("Comments"));
        const bool states = k == QLatin1String("SDOrder") || k == QLatin1String("PDOrder");
        if (states)
            cols << QStringLiteral("DocState");
        // The documents share their IDs (GDocument) and the builder writes the
        // files in the order of their names where no key or link stands
        // against it: the orders of the year before are in a file of their own
        // named to come after all others ("Z-SDOrder-2023"), so the year's
        // documents keep the IDs they had before those orders came.
        TableData heads = table(k, {QStringLiteral("DocNo")}, cols);
        TableData earlierHeads = table(k, {QStringLiteral("DocNo")}, cols);
        const std::vector<const Doc*> docs = docsWhere([&](const Doc& d) { return d.table == k; });
        for (const Doc* d : docs) {
            QStringList cells = {d->no, dayText(d->date), d->docType};
            if (partner)
                cells << d->partner;
            cells << d->currency << rateText(d->rate, 6);
            if (k == QLatin1String("SDOrder") || k == QLatin1String("SDInvoice") || k == QLatin1String("PDOrder") || k == QLatin1String("PDInvoice"))
                cells << d->term;
            if (k == QLatin1String("SDOrder") || k == QLatin1String("SDInvoice"))
                cells << d->priceList;
            if (k == QLatin1String("SDInvoice") || k == QLatin1String("PDInvoice"))
                cells << dayText(d->date.addDays(d->termDays));
            if (k == QLatin1String("SDOrder") || k == QLatin1String("PDOrder") || k == QLatin1String("DDOrder"))
                cells << dayText(d->dealDate);
            if (store)
                cells << d->store;
            if (k == QLatin1String("VDBank"))
                cells << d->bank;
            if (k == QLatin1String("VDCash"))
                cells << d->cash;
            if (isPayment(k))
                cells << (d->outgoing ? QStringLiteral("1") : QStringLiteral("0"));
            cells << d->sourceDocNo;
            if (trade)
                cells << money(d->vat);
            cells << money(d->total) << money(d->totalBase) << d->comments << translated(m_names, d->comments, false);
            if (states)
                cells << d->state;
            add(d->earlier ? earlierHeads : heads, cells);
        }
        save(dir, k + QStringLiteral(".qeldata"), QString::fromLatin1(comment), heads);
        if (!earlierHeads.rows.empty())
            save(dir, QStringLiteral("Z-%1-2023.qeldata").arg(k),
                 QString::fromLatin1(comment).chopped(1) + QStringLiteral(" of 2023, after the year's documents."), earlierHeads);
    }

    // Rows: trade rows per table, stock rows, payment rows.
    const std::vector<std::pair<const char*, const char*>> tradeRows = {
        {"SDOrderRow", "IDSDOrder"}, {"SDInvoiceRow", "IDSDInvoice"}, {"PDOrderRow", "IDPDOrder"}, {"PDInvoiceRow", "IDPDInvoice"}};
    for (const auto& [rowTable, link] : tradeRows) {
        const QString rt = QString::fromLatin1(rowTable);
        const QString lk = QString::fromLatin1(link);
        TableData rows = table(rt, {lk, QStringLiteral("SortNo")},
                               {lk + QStringLiteral(">DocNo"), QStringLiteral("SortNo"), QStringLiteral("IDGRArticle>Code"),
                                QStringLiteral("IDGRUnit>Code"), QStringLiteral("IDGRTax>Code"), QStringLiteral("Quantity"),
                                QStringLiteral("BaseQuantity"), QStringLiteral("Price"), QStringLiteral("Discount"),
                                QStringLiteral("Amount"), QStringLiteral("VatAmount"), QStringLiteral("AmountBase")});
        if (rt == QLatin1String("PDOrderRow"))
            rows.columns[0].linkTable = QStringLiteral("GDocument");
        const QString head = rt.left(rt.size() - 3);
        const std::vector<const Doc*> docs = docsWhere([&](const Doc& d) {
            return d.table == head || (rt == QLatin1String("PDOrderRow") && d.table == QLatin1String("DDOrder"));
        });
        for (const Doc* d : docs) {
            int sort = 0;
            for (const Row& r : d->rows) {
                const Article& a = article(r.article);
                add(rows, {d->no, QString::number(++sort), r.article, a.unit, r.tax, QString::number(r.qty), QString::number(r.qty),
                           money(r.price), r.discount ? QString::number(r.discount) : QStringLiteral("0"), money(r.net), money(r.vat),
                           money(r.base)});
            }
        }
        save(dir, rt + QStringLiteral(".qeldata"), QStringLiteral("Rows of the documents: amount = quantity x price less the discount; VAT per row."), rows);
    }

    TableData stock = table(QStringLiteral("DDStoreDRow"), {QStringLiteral("IDGDocument"), QStringLiteral("SortNo")},
                            {QStringLiteral("IDGDocument>DocNo"), QStringLiteral("SortNo"), QStringLiteral("IDDoc>DocNo"),
                             QStringLiteral("DocName"), QStringLiteral("DocDate"), QStringLiteral("IDGRArticle>Code"),
                             QStringLiteral("IDGRUnit>Code"), QStringLiteral("ArticleType"), QStringLiteral("IDSenderStore>Code"),
                             QStringLiteral("IDReceiverStore>Code"), QStringLiteral("Quantity"), QStringLiteral("BaseQuantity"),
                             QStringLiteral("Cost"), QStringLiteral("Amount"), QStringLiteral("AmountBase")});
    {
        for (const Doc* d : docsWhere([](const Doc& d) { return isStock(d.table); })) {
            int sort = 0;
            for (const Row& r : d->rows) {
                const Article& a = article(r.article);
                add(stock, {d->no, QString::number(++sort), d->no, d->table, dayText(d->date), r.article, a.unit, a.type, r.sender,
                            r.receiver, QString::number(r.qty), QString::number(r.qty), money(r.price), money(r.net), money(r.base)});
            }
        }
    }
    save(dir, QStringLiteral("DDStoreDRow.qeldata"),
         QStringLiteral("Rows of the stock documents: amount = quantity x unit cost."), stock);

    TableData payRows = table(QStringLiteral("VDVoucherRow"), {QStringLiteral("IDVDVoucher"), QStringLiteral("SortNo")},
                              {QStringLiteral("IDVDVoucher>DocNo"), QStringLiteral("SortNo"), QStringLiteral("IDSourceDoc>DocNo"),
                               QStringLiteral("IsOutGo"), QStringLiteral("DocAmount"), QStringLiteral("Amount"), QStringLiteral("AmountBase")});
    {
        for (const Doc* d : docsWhere([](const Doc& d) { return isPayment(d.table); })) {
            int sort = 0;
            for (const Row& r : d->rows)
                add(payRows, {d->no, QString::number(++sort), r.sourceDoc, d->outgoing ? QStringLiteral("1") : QStringLiteral("0"),
                              money(r.docAmount), money(r.net), money(r.base)});
        }
    }
    save(dir, QStringLiteral("VDVoucherRow.qeldata"), QStringLiteral("What the payments paid."), payRows);

    TableData rel = table(QStringLiteral("GDocRel"), {QStringLiteral("IDPrevDoc"), QStringLiteral("IDNextDoc")},
                          {QStringLiteral("IDPrevDoc>DocNo"), QStringLiteral("IDNextDoc>DocNo"), QStringLiteral("PrevDocName"),
                           QStringLiteral("NextDocName")});
    {
        for (const Doc* d : docsWhere([](const Doc&) { return true; }))
            for (int n : d->next)
                add(rel, {d->no, m_docs[std::size_t(n)].no, d->table, m_docs[std::size_t(n)].table});
    }
    save(dir, QStringLiteral("GDocRel.qeldata"), QStringLiteral("Which document was made from which."), rel);

    TableData opts = table(QStringLiteral("QELOption"), {QStringLiteral("IDQELUser"), QStringLiteral("Category"), QStringLiteral("Name")},
                           {QStringLiteral("IDQELUser"), QStringLiteral("Category"), QStringLiteral("Name"), QStringLiteral("OptValue>DRStore.Code")});
    add(opts, {QStringLiteral("0"), QStringLiteral("GDocument"), QStringLiteral("DefaultStore"), QStringLiteral("MAIN")});
    save(dir, QStringLiteral("QELOption.qeldata"), QStringLiteral("Options of the demo company: new documents start in the main warehouse."), opts);

    // The external article source of the demo: the supplier's price list that
    // the plug-in qel-csv-articles reads (supplier-prices.csv of its price
    // folder); a found article is copied with its code as EXT-<code>, its
    // price as the cost and its unit by the unit's code.
    TableData sources = table(QStringLiteral("QELMOption"), {QStringLiteral("Category"), QStringLiteral("Name")},
                              QStringList{QStringLiteral("Category"), QStringLiteral("Name"), QStringLiteral("OptValue")} + names
                                  + inLanguages(QStringLiteral("OptValue")));
    // The fields' names the search shows, in each language.
    const QStringList shown{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Price"), QStringLiteral("Group"),
                            QStringLiteral("Unit")};
    std::vector<QStringList> shownIn(3);
    for (const QString& field : shown) {
        const QStringList t = translated(m_names, field);
        for (std::size_t i = 0; i < shownIn.size(); ++i)
            shownIn[i] << t[qsizetype(i)];
    }
    const auto source = [](const QStringList& n) {
        return QStringLiteral("[DataSource]\r\nName=supplier-prices.csv\r\nQFields=CODE,NAME,PRICE,UNIT,CATEGORY\r\n[Field#1]\r\nSource=CODE\r\nDispName=%1\r\nsearch=1\r\nQELLink=1\r\nTarget=Code\r\nAlter=EXT-+\r\n[Field#2]\r\nSource=NAME\r\nDispName=%2\r\nsearch=1\r\nTarget=Name\r\n[Field#3]\r\nSource=PRICE\r\nDispName=%3\r\nDisplay=1\r\nTarget=Cost\r\n[Field#4]\r\nSource=CATEGORY\r\nDispName=%4\r\nsearch=1\r\n[Field#5]\r\nSource=UNIT\r\nDispName=%5\r\nDisplay=1\r\nTarget=IDGRUnit\r\n")
            .arg(n[0], n[1], n[2], n[3], n[4]);
    };
    add(sources, QStringList{QStringLiteral("PLUGINS.ExtArticle"), QStringLiteral("Supplier prices"), source(shown)}
                     + translated(m_names, QStringLiteral("Supplier prices"))
                     + QStringList{source(shownIn[0]), source(shownIn[1]), source(shownIn[2])});
    save(dir, QStringLiteral("QELMOption.qeldata"), QStringLiteral("The external article source of the demo: the supplier's price list."), sources);

    // Every change of a document or a register is logged, so that a
    // record's change log shows who changed it (4 changed, 8 added, 16
    // deleted; the all-users rows of the two categories).
    TableData audits = table(QStringLiteral("QELUrights"),
                             {QStringLiteral("IDQELUser"), QStringLiteral("Category"), QStringLiteral("ObjectName")},
                             {QStringLiteral("IDQELUser"), QStringLiteral("Category"), QStringLiteral("ObjectName"),
                              QStringLiteral("Auditing")});
    for (const char* category : {"DOCUMENT", "REGISTER"}) {
        // The rights row of the whole category: ObjectName is the empty text.
        TableRow r;
        r.cells << QStringLiteral("0") << QString::fromLatin1(category) << QStringLiteral("") << QStringLiteral("28");
        audits.rows.push_back(r);
    }
    save(dir, QStringLiteral("QELUrights.qeldata"), QStringLiteral("The changes the demo database logs."), audits);

    // The clerk reads and prints reports (2 read, 128 print) but neither
    // changes nor adds them (4 and 8 denied), whatever all users may.
    TableData userRights = table(QStringLiteral("QELUrights"),
                                 {QStringLiteral("IDQELUser"), QStringLiteral("Category"), QStringLiteral("ObjectName")},
                                 {QStringLiteral("IDQELUser>QELUser.Name"), QStringLiteral("Category"),
                                  QStringLiteral("ObjectName"), QStringLiteral("Granted"), QStringLiteral("Denied")});
    TableRow clerkReports;
    clerkReports.cells << QStringLiteral("Clerk") << QStringLiteral("REPORT") << QStringLiteral("") << QStringLiteral("130")
                       << QStringLiteral("12");
    userRights.rows.push_back(clerkReports);
    save(dir, QStringLiteral("QELUrightsUsers.qeldata"), QStringLiteral("The rights of the demo user Clerk."), userRights);

    // The clerk's folders: all but the settings; shortcuts of his own, no
    // folders taken away.
    TableData trees = table(QStringLiteral("QELUTrees"), {QStringLiteral("IDQELUser"), QStringLiteral("IDQELTree")},
                            {QStringLiteral("IDQELUser>QELUser.Name"), QStringLiteral("IDQELTree>QELIndex"), QStringLiteral("MakeFolder"),
                             QStringLiteral("DelFolder"), QStringLiteral("MakeShortC"), QStringLiteral("DelShortC"),
                             QStringLiteral("SetPrperty"), QStringLiteral("QELTreeSortNo")});
    int place = 0;
    for (const char* folder : {"QELRegisters", "QELSales", "QELPurchases", "QELStock", "QELProduction", "QELPayments"})
        add(trees, {QStringLiteral("Clerk"), QString::fromLatin1(folder), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"),
                    QStringLiteral("1"), QStringLiteral("0"), QString::number(++place)});
    save(dir, QStringLiteral("QELUTrees.qeldata"), QStringLiteral("The folders of the demo user Clerk."), trees);

    // The fiscal years 2023, 2024 and 2025, each by its last day (the first
    // boundary is the day before 2023 begins): the archive may delete
    // records up to the end of 2023.
    TableData years = table(QStringLiteral("BRAccountingYear"), {QStringLiteral("AccYearBegin")}, {QStringLiteral("AccYearBegin")});
    for (int year = 2022; year <= 2025; ++year)
        add(years, {dayText(QDate(year, 12, 31))});
    save(dir, QStringLiteral("BRAccountingYear.qeldata"), QStringLiteral("The fiscal years' boundaries (their last days)."), years);

    TableData series = table(QStringLiteral("GRDocSeries"), {QStringLiteral("Code")}, {QStringLiteral("Code"), QStringLiteral("NextNo")});
    for (const DocTypeDef& t : docTypes()) {
        auto it = m_nextNo.find(QString::fromLatin1(t.code));
        add(series, {QString::fromLatin1(t.code), QString::number(it == m_nextNo.end() ? 1 : it->second)});
    }
    save(dir, QStringLiteral("GRDocSeries.qeldata"), QStringLiteral("The next free numbers after the demo documents."), series);
}

}  // namespace

void writeDemo(const QString& sourceDir, const QString& demoDir, uint64_t seed)
{
    Demo demo(seed, readCaptions(sourceDir + QStringLiteral("/demo-names.tsv")));
    demo.make();
    demo.write(demoDir);
}

}  // namespace templategen
