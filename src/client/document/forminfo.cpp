// The form descriptor: stored values and their base, the clone of a window,
// captions per language, the effective filter, order and copies, and the
// filter history.
#include "client/document/forminfo.h"

#include "client/document/docconst.h"
#include "client/document/docfields.h"
#include "client/document/docsupport.h"
#include "client/document/formkinds.h"
#include "shared/uistrings.h"

namespace qel {

// Registration hands the descriptor itself to m_bug. The stale flag is one for the whole process,
// so a new descriptor, a clone included, makes the archive options due for reading again for the
// others as well.
FormInfo::FormInfo()
{
    m_bug.Register(*this);
    archiveSettingsStale() = true;
}

FormInfo::~FormInfo() = default;

FormInfoPtr FormInfo::create()
{
    // Ownership by a shared_ptr is a precondition of Clone, which calls shared_from_this; a
    // descriptor made on the stack would make that call throw.
    return std::make_shared<FormInfo>();
}

FormInfo::Stored& FormInfo::stored()
{
    // Walks the chain of bases to its end, so a clone of a clone also works on the values of the
    // first descriptor. The chain must have no loop, or this recursion would not end.
    return m_base ? m_base->stored() : m_stored;
}

const FormInfo::Stored& FormInfo::stored() const
{
    return m_base ? m_base->stored() : m_stored;
}

SectionTreePtr FormInfo::Features()
{
    // The tree is made in the shared stored values, so a clone that asks first creates it for its
    // base and for the other clones too. Code that reads stored().Features directly can still meet
    // null.
    Stored& s = stored();
    if (!s.Features)
        s.Features = SectionTree::create();
    return s.Features;
}

SectionTreePtr FormInfo::LayoutPrefs()
{
    Stored& s = stored();
    if (!s.LayoutPrefs)
        s.LayoutPrefs = SectionTree::create();
    return s.LayoutPrefs;
}

bool& FormInfo::archiveSettingsStale()
{
    static bool stale = true;
    return stale;
}

bool& FormInfo::useLanguageCaptions()
{
    static bool use = true;
    return use;
}

FormInfoPtr FormInfo::Clone()
{
    // The clone takes the user's stored choices as they are at this moment; a UFilter changed
    // later does not alter the RTFilter of clones already made. RTTemplateID is not taken over and
    // stays 0.
    Proc p(m_bug, QStringLiteral("FormInfo.Clone"));
    p.setErrorAction(action::Quiet);
    // Created before the run block, because the return after the block needs it.
    FormInfoPtr c = create();
    p.run([&] {
        c->SetBase(std::static_pointer_cast<FormInfo>(shared_from_this()));
        // These are the stored values at the end of the base chain. Cloning a window's descriptor
        // therefore starts from the user's defaults, not from that window's own RTFilter or
        // RTOrder; only the field descriptions below come from this descriptor itself.
        const Stored& s = stored();
        c->RTFilterID = s.UFilterID;
        c->RTFilter = s.UFilter;
        c->RTCopies = s.UCopies;
        c->RTOrderID = s.UOrderID;
        c->RTOrder = s.UOrder;
        c->RTReportID = s.UReportID;
        c->RTRepDesc = s.URepDesc;
        // A copy, so that feature changes made in one window do not reach the shared tree.
        // Features() makes an empty tree when there is none, so there is something to copy.
        c->RTFeatures = Features()->Copy();
        if (RTFDescriptions)
            c->RTFDescriptions = RTFDescriptions->Copy();
    });
    return c;
}

// --- captions ---------------------------------------------------------------------------------------------

QString FormInfo::languageCaption(int language) const
{
    // Keys have the form "_3" for language 3. An empty result means either no entry or an entry
    // with an empty caption, and Caption treats the two alike.
    const QString key = QLatin1Char('_') + QString::number(language);
    for (const auto& [k, v] : m_languageCaptions)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return QString();
}

QString FormInfo::Caption() const
{
    QString result;
    // With no caption of its own, a clone takes the base's finished caption, language choice
    // included; its own per-language captions then play no part.
    if (m_caption.isEmpty() && m_base) {
        result = m_base->Caption();
    } else {
        result = m_caption;
        if (useLanguageCaptions() && !m_languageCaptions.empty()) {
            // The order is the interface language, then English, then m_caption. Estonian skips
            // the English step: with an Estonian interface and only an English entry, m_caption is
            // shown.
            const int language = UIStrings::UILanguage();
            const QString own = languageCaption(language);
            if (!own.isEmpty())
                result = own;
            else if (language != lang::Estonian && !languageCaption(lang::English).isEmpty())
                result = languageCaption(lang::English);
        }
    }
    // The flag is a stored value, so it also applies to a caption set on the clone itself. A
    // caption that came from the base is already in upper case, and a second pass changes nothing.
    if (stored().NotQELSC)
        result = result.toUpper();
    return result;
}

QString FormInfo::CaptionEx() const
{
    // The suffix is added after the upper-casing in Caption and so keeps its own case: "Stock" can
    // become "STOCK (list)". A window kind with no known entry gets no suffix.
    QString result = Caption();
    if (const doc::FormKindInfo* kind = doc::formKindInfo(fType()))
        result += UIStrings::textOr(kind->captionSuffixText, QLatin1String(kind->captionSuffix));
    return result;
}

void FormInfo::setCaptionEx(const QString& caption)
{
    // Only the own caption is tested, not the base's, so the first call on a clone replaces the
    // inherited caption. With language 3, a first call with "A" sets m_caption and a second with
    // "B" stores "_3" = "B", which Caption then prefers while per-language captions are used.
    if (m_caption.isEmpty()) {
        m_caption = caption;
        return;
    }
    const QString key = QLatin1Char('_') + QString::number(UIStrings::UILanguage());
    for (auto& [k, v] : m_languageCaptions) {
        if (k.compare(key, Qt::CaseInsensitive) == 0) {
            v = caption;
            return;
        }
    }
    m_languageCaptions.emplace_back(key, caption);
}

QString FormInfo::LCNames() const
{
    // Only this descriptor's own entries are listed, not the base's. The lines have the form
    // setLanguageCaptions reads, in the order the entries were added.
    QStringList lines;
    for (const auto& [k, v] : m_languageCaptions)
        lines << k + QLatin1Char('=') + v;
    return lines.join(QStringLiteral("\r\n"));
}

void FormInfo::setLanguageCaptions(const QString& text)
{
    // The new text replaces the whole list; an empty or blank text just clears it.
    m_languageCaptions.clear();
    const QString all = text.trimmed();
    if (all.isEmpty())
        return;
    QString normalised = all;
    // CR LF is turned first so that the pair counts as one line break; a lone CR is then a break
    // as well.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& raw : normalised.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // The first "=" divides the line, so a caption may contain the sign: "_3=A=B" gives "A=B".
        // Spaces next to the sign are kept, so the key must stand directly before it: "_3 =A" is
        // stored under "_3 " and is not found for language 3.
        const qsizetype p = line.indexOf(QLatin1Char('='));
        if (p < 1)
            continue;   // no "=", or the line starts with it
        const QString key = line.left(p);
        const QString value = line.mid(p + 1);
        // When a key occurs twice, the last value wins but keeps the place of the first.
        bool replaced = false;
        for (auto& [k, v] : m_languageCaptions)
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                v = value;
                replaced = true;
            }
        if (!replaced)
            m_languageCaptions.emplace_back(key, value);
    }
}

// --- filters, orders, copies ------------------------------------------------------------------------------

QString FormInfo::Filter() const
{
    const Stored& s = stored();
    // In a clone an empty RTFilter means that no filter is chosen, so UFilter is not consulted;
    // otherwise a filter cleared in a window would come back. Clone has already copied UFilter
    // into RTFilter as the starting value.
    const QString chosen = (m_base || !RTFilter.isEmpty()) ? RTFilter : s.UFilter;
    const QString& system = s.SFilter;
    if (system.isEmpty())
        return chosen;
    if (chosen.isEmpty())
        return system;
    // Both in parentheses, whatever the chosen filter holds (an "EXCL"
    // condition too): no chosen filter can void the system filter.
    return QLatin1Char('(') + system + QStringLiteral(") AND (") + chosen + QLatin1Char(')');
}

QString FormInfo::Order() const
{
    // Unlike Filter, this makes no difference between a clone and its base: an emptied RTOrder
    // falls back to the user's order, then to the shortcut's.
    if (!RTOrder.isEmpty())
        return RTOrder;
    const Stored& s = stored();
    return !s.UOrder.isEmpty() ? s.UOrder : s.sOrder;
}

QString FormInfo::Copies() const
{
    const Stored& s = stored();
    // The first count that is not 0 wins: run-time 0, user 2, shortcut 1 gives "2", and three
    // zeros give "1".
    for (int32_t n : {RTCopies, s.UCopies, s.SCopies})
        if (n != 0)
            return QString::number(n);
    return QStringLiteral("1");
}

// --- the filter history ------------------------------------------------------------------------------------

QString FormInfo::historyKey(const QString& context, const ObjectPtr& cell)
{
    // Entries and searched keys must be built by this same rule, or ExistInFilterStack finds no
    // match.
    return context + QLatin1Char('_') + docsupport::cellExpression(cell);
}

void FormInfo::Push(const ObjectPtr& cell, const QString& context)
{
    // RTFilter must already hold the new filter when this is called, since Pop restores the entry
    // below the newest. Setting "A" and pushing, then "B" and pushing, makes the next Pop restore
    // "A".
    if (m_count < HistorySize - 1)
        ++m_count;   // a full ring drops its oldest step
    // The step after place 99 goes to place 1, not 0. The 100th Push thus overwrites the first
    // step while m_count stays at 99.
    if (++m_top >= HistorySize)
        m_top = 1;
    m_history[std::size_t(m_top)] = {RTFilter, cell, context};
}

void FormInfo::Pop(ObjectPtr& cell, QString& context)
{
    if (m_count <= 0) {
        // Nothing to step back to: the history and RTFilter stay as they are.
        cell.reset();
        context.clear();
        return;
    }
    const HistoryEntry& e = m_history[std::size_t(m_top)];
    // Both results are taken from the newest entry, while the filter restored at the end comes
    // from the one below it.
    cell = e.cell;
    context = e.context;
    // This must run before m_count is lowered: the search then still counts the entry being
    // dropped, and a second match means another entry has the same cell.
    if (cell && ExistInFilterStack(historyKey(context, cell)))
        cell.reset();   // the same cell stands in another entry
    // After 100 pushes m_top is 1 and m_count 99; one Pop makes them 99 and 98, going back round
    // the ring. When the count reaches 0, place 0 is used wherever m_top stood, even if older
    // steps have been overwritten.
    --m_count;
    if (m_count == 0)
        m_top = 0;   // back to the filter before the first step
    else if (--m_top < 1)
        m_top = HistorySize - 1;
    RTFilter = m_history[std::size_t(m_top)].filter;
}

void FormInfo::ClearFilterStack()
{
    // RTFilter is left as it is. Places 1 to 99 are not emptied, so their cells stay referenced
    // until a later Push overwrites them or the descriptor is destroyed.
    m_top = 0;
    m_count = 0;
    m_history[0] = HistoryEntry();
}

bool FormInfo::ExistInFilterStack(const QString& key) const
{
    const int last = m_count > HistorySize - 1 ? HistorySize - 1 : m_count;
    int found = 0;
    // Place 0 is walked too, but entries without a cell do not count.
    for (int i = 0; i <= last; ++i) {
        const HistoryEntry& e = m_history[std::size_t(i)];
        if (e.cell && historyKey(e.context, e.cell).compare(key, Qt::CaseInsensitive) == 0)
            ++found;
    }
    // Two matches are asked for because the key normally belongs to an entry already in the
    // history, which matches itself once.
    return found >= 2;
}

// --- what scripts see ----------------------------------------------------------------------------------------

namespace {

using docfields::arg;
using docfields::objectArg;
using docfields::objectValue;

FormInfo& formOf(Object& o)
{
    // The cast is unchecked. It relies on these handlers being reached only through FormInfo's own
    // member table.
    return static_cast<FormInfo&>(o);
}

template <auto Field>
Variant getStored(Object& o, Args&)
{
    // Access goes through stored(), so a script reading a clone sees the base's value.
    return docfields::toValue(formOf(o).stored().*Field);
}

template <auto Field>
void setStored(Object& o, Args&, const Variant& v)
{
    // Writing through a clone changes the base, and with it what the other clones of that base
    // read.
    docfields::fromValue(formOf(o).stored().*Field, v);
}

std::shared_ptr<QELDataGlobals> sessionArg(const Variant& v)
{
    // The save handlers below test the result before dereferencing it and return False when it is
    // null.
    return objectArg<QELDataGlobals>(v);
}

}  // namespace

// The member's C++ name is also the name scripts use, so renaming a field here breaks the scripts
// that refer to it.
#define QEL_FORM_STORED(name) {QStringLiteral(#name), &getStored<&FormInfo::Stored::name>, &setStored<&FormInfo::Stored::name>}
// For fields that belong to this one descriptor; unlike the macro above, nothing is forwarded to
// the base.
#define QEL_FORM_FIELD(name) \
    {QStringLiteral(#name), &docfields::get<FormInfo, &FormInfo::name>, &docfields::set<FormInfo, &FormInfo::name>}

const MemberTable* FormInfo::memberTable() const
{
    // Built once, at the first call, and shared by all descriptors; the handlers therefore capture
    // nothing and get the object as an argument. After the name come the getter, the setter and
    // the method call. Filter, Order, Copies and FilterCount have a getter only, as their values
    // are worked out.
    static const MemberTable table(QStringLiteral("FormInfo"), {
        QEL_FORM_STORED(FormID), QEL_FORM_STORED(FormType), QEL_FORM_STORED(QelID), QEL_FORM_STORED(NoUpdate),
        QEL_FORM_STORED(NoDelete), QEL_FORM_STORED(QELIndex), QEL_FORM_STORED(NotQELSC), QEL_FORM_STORED(HelpID),
        QEL_FORM_STORED(SCID), QEL_FORM_STORED(fType), QEL_FORM_STORED(SFilterID), QEL_FORM_STORED(SFilter),
        QEL_FORM_STORED(SCopies), QEL_FORM_STORED(SOrderID), QEL_FORM_STORED(sOrder), QEL_FORM_STORED(STemplateID),
        QEL_FORM_STORED(SReportID), QEL_FORM_STORED(QELUDefID), QEL_FORM_STORED(UFilterID), QEL_FORM_STORED(UFilter),
        QEL_FORM_STORED(UCopies), QEL_FORM_STORED(UOrderID), QEL_FORM_STORED(UOrder), QEL_FORM_STORED(UTemplateID),
        QEL_FORM_STORED(UReportID), QEL_FORM_STORED(URepDesc), QEL_FORM_STORED(Left), QEL_FORM_STORED(Top),
        QEL_FORM_STORED(Width), QEL_FORM_STORED(Height),
        QEL_FORM_FIELD(RTFilter), QEL_FORM_FIELD(RTCopies), QEL_FORM_FIELD(RTOrder), QEL_FORM_FIELD(RTFilterID),
        QEL_FORM_FIELD(RTOrderID), QEL_FORM_FIELD(RTReportID), QEL_FORM_FIELD(RTRepDesc),
        QEL_FORM_FIELD(RTTemplateID), QEL_FORM_FIELD(RTFeat_Changed),
        {QStringLiteral("Features"), [](Object& o, Args&) -> Variant { return objectValue(formOf(o).Features()); },
         [](Object& o, Args&, const Variant& v) { formOf(o).stored().Features = objectArg<SectionTree>(v); }},
        {QStringLiteral("LayoutPrefs"), [](Object& o, Args&) -> Variant { return objectValue(formOf(o).LayoutPrefs()); },
         [](Object& o, Args&, const Variant& v) { formOf(o).stored().LayoutPrefs = objectArg<SectionTree>(v); }},
        {QStringLiteral("RTFeatures"), [](Object& o, Args&) -> Variant { return objectValue(formOf(o).RTFeatures); },
         [](Object& o, Args&, const Variant& v) { formOf(o).RTFeatures = objectArg<SectionTree>(v); }},
        {QStringLiteral("RTFDescriptions"),
         [](Object& o, Args&) -> Variant { return objectValue(formOf(o).RTFDescriptions); },
         [](Object& o, Args&, const Variant& v) { formOf(o).RTFDescriptions = objectArg<SectionTree>(v); }},
        {QStringLiteral("Caption"), [](Object& o, Args&) -> Variant { return Variant(formOf(o).Caption()); },
         [](Object& o, Args&, const Variant& v) { formOf(o).setCaption(v.toText()); }},
        {QStringLiteral("CaptionEx"), [](Object& o, Args&) -> Variant { return Variant(formOf(o).CaptionEx()); },
         [](Object& o, Args&, const Variant& v) { formOf(o).setCaptionEx(v.toText()); }},
        {QStringLiteral("Filter"), [](Object& o, Args&) -> Variant { return Variant(formOf(o).Filter()); }},
        {QStringLiteral("Order"), [](Object& o, Args&) -> Variant { return Variant(formOf(o).Order()); }},
        {QStringLiteral("Copies"), [](Object& o, Args&) -> Variant { return Variant(formOf(o).Copies()); }},
        {QStringLiteral("LCNames"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant { return Variant(formOf(o).LCNames()); }},
        {QStringLiteral("Clone"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant { return objectValue(formOf(o).Clone()); }},
        {QStringLiteral("SetBase"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             formOf(o).SetBase(objectArg<FormInfo>(arg(a, 0)));
             return Variant();
         }},
        {QStringLiteral("FilterCount"),
         [](Object& o, Args&) -> Variant { return Variant::fromInteger(formOf(o).FilterCount()); }},
        {QStringLiteral("Push"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // An argument that is no object is stored as an entry without a cell; such an entry
             // is ignored by ExistInFilterStack, and Pop returns no cell for it.
             formOf(o).Push(arg(a, 0).isObject() ? arg(a, 0).toObject() : nullptr, arg(a, 1).toText());
             return Variant();
         }},
        {QStringLiteral("Pop"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             ObjectPtr cell;
             QString context;
             formOf(o).Pop(cell, context);
             // The results go back through the caller's own arguments, so each is written only if
             // it was passed; a call without arguments still steps back and restores the filter.
             if (a.size() > 0)
                 a[0] = Variant(cell);
             if (a.size() > 1)
                 a[1] = Variant(context);
             return Variant();
         }},
        {QStringLiteral("ClearFilterStack"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant {
             formOf(o).ClearFilterStack();
             return Variant();
         }},
        {QStringLiteral("ExistInFilterStack"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(formOf(o).ExistInFilterStack(arg(a, 0).toText())); }},
        {QStringLiteral("LoadFeatures"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             formOf(o).LoadFeatures(objectArg<ds::QELObjCache>(arg(a, 0)), objectArg<ds::QELObjCache>(arg(a, 1)),
                                    arg(a, 2).toText());
             return Variant();
         }},
        {QStringLiteral("ReCreate"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             formOf(o).ReCreate(objectArg<ds::QELObjCache>(arg(a, 0)));
             return Variant();
         }},
        {QStringLiteral("CheckRTFeature"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return Variant(formOf(o).CheckRTFeature(arg(a, 0).toText(), arg(a, 1).toText()));
         }},
        {QStringLiteral("CheckRTFeatMemoStyle"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return Variant(formOf(o).CheckRTFeatMemoStyle(arg(a, 0).toText(), arg(a, 1).toText()));
         }},
        {QStringLiteral("CheckRTFeatInpFiltID"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return Variant(int(formOf(o).CheckRTFeatInpFiltID(arg(a, 0).toText(), arg(a, 1).toText())));
         }},
        {QStringLiteral("SaveRTFeatures"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             auto session = sessionArg(arg(a, 0));
             // A missing level becomes -1, which is none of the levels that write, so a script
             // must name the level to save anything.
             return Variant(session && formOf(o).SaveRTFeatures(*session, arg(a, 1).toLongOr(-1)));
         }},
        {QStringLiteral("SaveLayoutPrefs"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             auto session = sessionArg(arg(a, 0));
             return Variant(session && formOf(o).SaveLayoutPrefs(*session));
         }},
        {QStringLiteral("SaveFDescription"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             auto session = sessionArg(arg(a, 0));
             // The second argument is the cell and the third its parent; a cell argument that is
             // no object is passed on as null.
             return Variant(session
                            && formOf(o).SaveFDescription(*session, arg(a, 1).isObject() ? arg(a, 1).toObject() : nullptr,
                                                          arg(a, 2).toText()));
         }},
        {QStringLiteral("CheckFDescription"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return Variant(formOf(o).CheckFDescription(arg(a, 0).toText(), arg(a, 1).toText()));
         }},
        {QStringLiteral("CheckShowArchiveRegisters"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return Variant(formOf(o).CheckShowArchiveRegisters(arg(a, 0).toText(), arg(a, 1).toText()));
         }},
    });
    return &table;
}

#undef QEL_FORM_STORED
#undef QEL_FORM_FIELD

int32_t FormInfo::reportInForce() const
{
    // Zero means "not chosen" at each step: run-time 0, user 12, shortcut 5 gives 12. As Clone
    // copies the user's report into RTReportID, a window keeps that report even if the stored
    // default changes later.
    if (RTReportID != 0)
        return RTReportID;
    return stored().UReportID != 0 ? stored().UReportID : stored().SReportID;
}

}  // namespace qel
