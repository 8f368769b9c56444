/*
 * Lays a report out as pages of display items with fixed positions in millimetres. CompiledReport
 * parses the formulas once and collects the paths and parameters they need; LayoutRun then walks
 * the records in their given order, opening and closing groups and pages as it goes. For a band,
 * build() makes the items and put() moves them to the current height on the page, while
 * RecordContext answers what the formulas ask from the run's state. Texts that need the page count
 * are left blank and filled in once the last page is closed.
 */
#include "components/report/report_layout.h"

#include "components/report/picture_files.h"

#include "components/report/report_errors.h"
#include "components/report/report_painter.h"

#include <QtCore/QHash>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace qel::report {

// --- the display list -------------------------------------------------------------------------

QStringList ReportDocument::texts(int page) const
{
    // Pages count from 0 here; a number out of range gives an empty list.
    QStringList out;
    if (page < 0 || page >= pageCount())
        return out;
    for (const DisplayItem& i : pages[std::size_t(page)].items)
        if (i.kind == DisplayItem::Kind::Text)
            out << i.text;
    return out;
}

// Upright size in millimetres, the name in any case. An unknown or empty name gives A4.
QSizeF paperSize(const QString& paper)
{
    struct Paper {
        const char* name;
        double w, h;
    };
    static const Paper kPapers[] = {{"A3", 297, 420}, {"A4", 210, 297},     {"A5", 148, 210},
                                    {"B5", 176, 250}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}};
    for (const Paper& p : kPapers)
        if (paper.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return QSizeF(p.w, p.h);
    return QSizeF(210, 297);
}

// --- the compiled report ----------------------------------------------------------------------

namespace {

// Counts from 1 for the reader: band 0, element 2 becomes "band 1 element 3".
QString elementPlace(std::size_t band, std::size_t element)
{
    return QStringLiteral("band %1 element %2").arg(band + 1).arg(element + 1);
}

// An error of a formula with the place of its element in front.
[[noreturn]] void rethrowAt(const Error& e, const QString& place)
{
    // A copy is thrown, so the error keeps its number and only the description gets longer.
    Error out = e;
    out.setDescription(place + QStringLiteral(": ") + e.description());
    throw out;
}

}  // namespace

// m_formulas gets one row per band and one entry per element, an empty Formula for a text, line,
// box or picture too. That way formula(b, e) takes the same indexes as the definition's bands and
// elements.
CompiledReport::CompiledReport(ReportDefinition definition, const QString& language)
    : m_language(language), m_texts(definition.texts, language)
{
    const ReportTexts& texts = m_texts;
    m_definition = localized(definition, texts);
    for (std::size_t b = 0; b < m_definition.bands.size(); ++b) {
        std::vector<Formula> row;
        const ReportBand& band = m_definition.bands[b];
        for (std::size_t e = 0; e < band.elements.size(); ++e) {
            const ReportElement& el = band.elements[e];
            Formula f;
            try {
                // A field's text is a bare path; in braces it is a formula of one field:
                // "Partner.Name" is parsed as "{Partner.Name}".
                if (el.kind == ElementKind::Field)
                    f = Formula::parse(QLatin1Char('{') + el.text.trimmed() + QLatin1Char('}'));
                else if (el.kind == ElementKind::Formula)
                    f = Formula::parse(el.text, texts);
            } catch (const Error& err) {
                rethrowAt(err, elementPlace(b, e));
            }
            take(f);
            row.push_back(std::move(f));
        }
        m_formulas.push_back(std::move(row));
    }
    for (std::size_t g = 0; g < m_definition.groups.size(); ++g) {
        try {
            m_groupKeys.push_back(Formula::parse(m_definition.groups[g].key, texts));
        } catch (const Error& err) {
            rethrowAt(err, QStringLiteral("group %1").arg(g + 1));
        }
        take(m_groupKeys.back());
    }
}

// Adds what the formula reads to the report's lists. Names that differ only in case count as one,
// and the spelling met first stays.
void CompiledReport::take(const Formula& f)
{
    for (const QString& p : f.paths())
        if (!m_paths.contains(p, Qt::CaseInsensitive))
            m_paths << p;
    for (const QString& p : f.parameters())
        if (!m_parameters.contains(p, Qt::CaseInsensitive))
            m_parameters << p;
}

// --- the layout -------------------------------------------------------------------------------

namespace {

// Records from begin up to but not including end; equal numbers mean no record.
struct Range {
    std::size_t begin = 0, end = 0;
};

class LayoutRun;

// The record a formula is evaluated for, the records its totals run over and its page.
class RecordContext : public FormulaContext {
public:
    // The record may lie past the last one (a report without records, a page opened after the last
    // record); field() and aggregate() allow for that. The run is held by reference and must
    // outlive the context.
    RecordContext(const LayoutRun& run, std::size_t record, Range scope, int page)
        : m_run(run), m_record(record), m_scope(scope), m_page(page)
    {
    }
    Variant field(const QString& path) const override;
    Variant parameter(const QString& name) const override;
    Variant aggregate(Aggregate kind, const FormulaNode* expression, int group) const override;
    int pageNumber() const override { return m_page + 1; }
    int pageCount() const override;
    Variant printDate() const override;
    QString userName() const override;
    QString language() const override;
    QString translated(const QString& text) const override;

private:
    const LayoutRun& m_run;
    std::size_t m_record;
    Range m_scope;
    int m_page;
};

// A text that needs the page count: made once every page is laid out.
struct Deferred {
    int page;
    // An index into the page's items. It stays right because items are only appended to a page and
    // none is taken out.
    std::size_t item;
    std::size_t band, element;
    std::size_t record;
    Range scope;
};

// The state of one layout. Bands are set from the top down at m_y, and the room for them ends at
// m_bottom less m_footerHeight. Good for a single run(), which moves the finished document out.
class LayoutRun {
public:
    LayoutRun(const CompiledReport& report, const ReportRecords& records, const ParameterValues& parameters,
              const PrintInfo& print)
        : m_report(report), m_def(report.definition()), m_records(records), m_parameters(parameters), m_print(print),
          m_pictures(print.pictureFolders)
    {
        if (!m_print.date.isValid())
            m_print.date = QDate::currentDate();
        const QSizeF upright = paperSize(m_def.page.paper);
        m_doc.pageSize = m_def.page.landscape ? upright.transposed() : upright;
        m_doc.title = m_def.title;
        m_doc.paper = m_def.page.paper;
        m_doc.landscape = m_def.page.landscape;
        m_doc.printer = m_def.printer.name;
        m_doc.copies = std::max(1, m_def.printer.copies);
        // The page footers' room is known before the first page, since build() does not let these
        // bands grow.
        for (std::size_t b = 0; b < m_def.bands.size(); ++b)
            if (m_def.bands[b].kind == BandKind::PageFooter)
                m_footerHeight += m_def.bands[b].height;
        m_bottom = m_doc.pageSize.height() - m_def.page.marginBottom;
        m_pathIndex.reserve(report.paths().size());
    }

    ReportDocument run()
    {
        const std::size_t n = m_records.size();
        // Must come before the first page: the page header's formulas may already ask for totals,
        // which read the groups' ranges and the visible records.
        computeGroups();
        openPage(0);
        const Range all{0, n};
        emitBands(BandKind::ReportHeader, -1, 0, all);
        std::optional<std::size_t> last;
        const int groups = int(m_def.groups.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (!m_visible[i])
                continue;
            // The outermost group that changed against the last visible record; it stays at the
            // number of groups when none did. With two groups, a change of the inner one gives 1
            // and closes and opens only that one; a change of the outer one gives 0 and does so
            // for both.
            int level = groups;
            for (int g = 0; g < groups; ++g)
                if (!last || m_groupOf[std::size_t(g)][i] != m_groupOf[std::size_t(g)][*last]) {
                    level = g;
                    break;
                }
            // Inner groups close before outer ones, with the last record shown as theirs, since
            // record i already belongs to the next group.
            if (last)
                for (int g = groups - 1; g >= level; --g)
                    emitBands(BandKind::GroupFooter, g, *last, groupRange(g, *last));
            for (int g = level; g < groups; ++g)
                startGroup(g, i);
            emitBands(BandKind::Detail, -1, i, Range{i, i + 1});
            last = i;
        }
        if (last)
            for (int g = groups - 1; g >= 0; --g)
                emitBands(BandKind::GroupFooter, g, *last, groupRange(g, *last));
        // Without records this is record 0, which does not exist, so the footer's fields come out
        // null and its sums 0.
        emitBands(BandKind::ReportFooter, -1, last.value_or(0), all);
        // closePage() wants the record after the last one shown: 5 when the last was 4, and 0 for
        // an empty report.
        closePage(last.value_or(0) + (n ? 1 : 0));
        finishDeferred();
        return std::move(m_doc);
    }

    const ReportRecords& records() const { return m_records; }
    const ParameterValues& parameters() const { return m_parameters; }
    const PrintInfo& print() const { return m_print; }
    const CompiledReport& report() const { return m_report; }
    // 0 while pages are still being laid out. Formulas that use the count are held back until
    // finishDeferred().
    int pageCount() const { return m_pageCountKnown ? m_doc.pageCount() : 0; }
    // Remembers the index of each path asked for, a negative one for an unknown path included.
    int pathIndex(const QString& path) const
    {
        const auto it = m_pathIndex.constFind(path);
        if (it != m_pathIndex.constEnd())
            return *it;
        const int i = m_records.pathIndex(path);
        m_pathIndex.insert(path, i);
        return i;
    }
    // Groups count from 0, the outermost first. A number outside the report's groups is the
    // formula's error and is thrown as such.
    Range groupRange(int group, std::size_t record) const
    {
        if (group < 0 || group >= int(m_def.groups.size()))
            err::fail(err::BadFormula, QStringLiteral("there is no group %1").arg(group));
        const int id = m_groupOf[std::size_t(group)][record];
        return m_ranges[std::size_t(group)][std::size_t(id)];
    }
    Variant total(Aggregate kind, const FormulaNode* e, Range r) const
    {
        // The node's address stands for the expression, which works because the compiled report
        // keeps its formulas for the whole run. A report total shown in each page footer is thus
        // added up once.
        const auto key = std::make_tuple(quintptr(e), int(kind), quint64(r.begin), quint64(r.end));
        const auto it = m_totals.find(key);
        if (it != m_totals.end())
            return it->second;
        Variant out = computeTotal(kind, e, r);
        m_totals.emplace(key, out);
        return out;
    }

private:
    Variant computeTotal(Aggregate kind, const FormulaNode* e, Range r) const
    {
        // Counts visible records whatever the expression would give, so records with an empty
        // value count too.
        if (kind == Aggregate::Count) {
            int count = 0;
            for (std::size_t i = r.begin; i < r.end; ++i)
                count += m_visible[i] ? 1 : 0;
            return Variant(count);
        }
        double sum = 0;
        int count = 0;
        Variant best;
        for (std::size_t i = r.begin; i < r.end; ++i) {
            if (!m_visible[i])
                continue;
            // Each record is evaluated with itself as the scope, so a total without a group inside
            // the expression covers just that record.
            const Variant v = Formula::evaluate(*e, RecordContext(*this, i, Range{i, i + 1}, 0));
            // Empty values take no part: the average of 10, empty and 20 is 30 / 2 = 15, not 10.
            if (v.isNull() || v.isEmpty())
                continue;
            if (kind == Aggregate::Min || kind == Aggregate::Max) {
                if (best.isEmpty()) {
                    best = v;
                } else {
                    // Values that cannot be compared give no result, and the best so far stays.
                    const std::optional<int> c = Variant::compare(v, best);
                    if (c && ((kind == Aggregate::Min && *c < 0) || (kind == Aggregate::Max && *c > 0)))
                        best = v;
                }
                continue;
            }
            sum += v.toDouble();
            ++count;
        }
        // With no value found, the smallest, the largest and the average are null, while a sum is
        // 0.
        if (kind == Aggregate::Min || kind == Aggregate::Max)
            return best.isEmpty() ? Variant::null() : best;
        if (kind == Aggregate::Avg)
            return count ? Variant(sum / count) : Variant::null();
        return Variant(sum);
    }

    // Group ids per record, each group's records, and which records the
    // groups' top-N leave visible.
    void computeGroups()
    {
        const std::size_t n = m_records.size();
        const std::size_t groups = m_def.groups.size();
        // Set before the keys are evaluated, as a total in a key reads it.
        m_visible.assign(n, true);
        m_groupOf.assign(groups, std::vector<int>(n, 0));
        m_ranges.assign(groups, {});
        std::vector<QString> previous(groups);
        for (std::size_t i = 0; i < n; ++i) {
            // A new outer group starts the inner ones afresh even when their key is the same: the
            // keys (A,x), (A,x), (B,x) give the ids 0, 0, 1 on both levels. The first record
            // starts a group on every level.
            bool outerChanged = i == 0;
            for (std::size_t g = 0; g < groups; ++g) {
                QString key;
                try {
                    key = formatValue(m_report.groupKey(g).evaluate(RecordContext(*this, i, Range{i, i + 1}, 0)));
                } catch (const Error& e) {
                    rethrowAt(e, QStringLiteral("group %1").arg(g + 1));
                }
                // Only neighbouring records are compared, by their formatted key, so the order of
                // the records matters: A, B, A makes three groups.
                const bool starts = outerChanged || key != previous[g];
                previous[g] = key;
                if (starts) {
                    m_ranges[g].push_back(Range{i, i + 1});
                    outerChanged = true;
                } else {
                    m_ranges[g].back().end = i + 1;
                }
                // Ids run on through the whole report and do not restart within an outer group;
                // they index m_ranges[g].
                m_groupOf[g][i] = int(m_ranges[g].size()) - 1;
            }
        }
        // Top-N: the first n groups within their outer group.
        for (std::size_t g = 0; g < groups; ++g) {
            const int topN = m_def.groups[g].topN;
            if (topN <= 0)
                continue;
            int ordinal = 0;
            int outer = -1;
            for (const Range& r : m_ranges[g]) {
                // An inner group lies within one outer group, so its first record tells which.
                const int o = g == 0 ? 0 : m_groupOf[g - 1][r.begin];
                if (o != outer) {
                    outer = o;
                    ordinal = 0;
                }
                // With a top-N of 2, three groups in the first outer group and two in the second,
                // only the third is hidden. Its records keep their place in the ranges; the totals
                // and the run pass over them.
                if (++ordinal > topN)
                    for (std::size_t i = r.begin; i < r.end; ++i)
                        m_visible[i] = false;
            }
        }
    }

    // Heights as designed, without the growth of long texts. A negative group takes the bands of
    // the kind whatever their group.
    double heightOf(BandKind kind, int group) const
    {
        double h = 0;
        for (const ReportBand& b : m_def.bands)
            if (b.kind == kind && (group < 0 || b.group == group))
                h += b.height;
        return h;
    }

    // The height a group takes: its header and footer, its inner groups' and its details.
    double groupHeight(int group, Range r) const
    {
        double h = heightOf(BandKind::GroupHeader, group) + heightOf(BandKind::GroupFooter, group);
        const double detail = heightOf(BandKind::Detail, -1);
        for (std::size_t i = r.begin; i < r.end; ++i)
            if (m_visible[i])
                h += detail;
        for (int g = group + 1; g < int(m_def.groups.size()); ++g) {
            const double both = heightOf(BandKind::GroupHeader, g) + heightOf(BandKind::GroupFooter, g);
            // The first record speaks for the inner group: top-N keeps the first groups, so a
            // group that shows anything shows its first record.
            for (const Range& inner : m_ranges[std::size_t(g)])
                if (inner.begin >= r.begin && inner.end <= r.end && m_visible[inner.begin])
                    h += both;
        }
        return h;
    }

    void startGroup(int g, std::size_t record)
    {
        const ReportGroup& group = m_def.groups[std::size_t(g)];
        const Range r = groupRange(g, record);
        // A report header alone on the page does not push the first group on.
        if (group.newPage && m_pageHasGroups)
            newPage(record);
        // A group that does not fit the rest of the page moves to a new one, but only if it fits
        // there. With 40 mm left of 250, a group of 60 moves; one of 300 starts here and breaks on
        // the way. After the page break above the page is empty, so no second one follows.
        if (group.keepTogether && !m_pageEmpty) {
            const double need = groupHeight(g, r);
            const double room = m_bottom - m_footerHeight - m_y;
            const double pageRoom = m_bottom - m_footerHeight - m_contentTop;
            if (need > room && need <= pageRoom)
                newPage(record);
        }
        emitBands(BandKind::GroupHeader, g, record, r);
    }

    // The page header is placed directly, not through emitBands(), which could itself ask for a
    // new page. Its scope is empty, as the page's records are not known yet.
    void openPage(std::size_t record)
    {
        if (m_doc.pages.size() >= std::size_t(std::max(1, m_print.maxPages)))
            err::fail(err::TooLarge,
                      QStringLiteral("the report has more than %1 pages; select fewer records").arg(m_print.maxPages));
        m_doc.pages.emplace_back();
        m_page = int(m_doc.pages.size()) - 1;
        m_pageFirstRecord = record;
        m_y = m_def.page.marginTop;
        for (std::size_t b = 0; b < m_def.bands.size(); ++b)
            if (m_def.bands[b].kind == BandKind::PageHeader)
                place(b, record, Range{record, record});
        // Measured after the page headers: this is where the bands of a fresh page start.
        m_contentTop = m_y;
        m_pageEmpty = true;
        m_pageHasGroups = false;
    }

    // endRecord is the one after the page's last. A page opened at record 5 and closed with 9
    // gives its footer the totals of 5 to 8 and the fields of 8.
    void closePage(std::size_t endRecord)
    {
        // The footer sits at the bottom however little the page holds.
        m_y = m_bottom - m_footerHeight;
        const std::size_t last = endRecord > m_pageFirstRecord ? endRecord - 1 : m_pageFirstRecord;
        for (std::size_t b = 0; b < m_def.bands.size(); ++b)
            if (m_def.bands[b].kind == BandKind::PageFooter)
                place(b, std::min(last, m_records.size() ? m_records.size() - 1 : 0),
                      Range{m_pageFirstRecord, std::max(endRecord, m_pageFirstRecord)});
    }

    void newPage(std::size_t record)
    {
        closePage(record);
        openPage(record);
    }

    void emitBands(BandKind kind, int group, std::size_t record, Range scope)
    {
        for (std::size_t b = 0; b < m_def.bands.size(); ++b) {
            const ReportBand& band = m_def.bands[b];
            if (band.kind != kind || (group >= 0 && band.group != group))
                continue;
            BandItems items = build(b, record, scope);
            // The small allowance keeps a rounding difference from breaking the page. On an empty
            // page the band is placed even if it is too high, as another page would give no more
            // room.
            if (m_y + items.height > m_bottom - m_footerHeight + 1e-9 && !m_pageEmpty) {
                // A detail or group header that moves takes its record along, so the new page
                // starts with it. A footer's record has already been printed, so the new page's
                // records start with the next one.
                newPage(kind == BandKind::Detail || kind == BandKind::GroupHeader ? record : record + 1);
                items = build(b, record, scope);   // its page number changed
            }
            put(b, std::move(items), record, scope);
            m_pageEmpty = false;
            m_pageHasGroups = m_pageHasGroups || kind != BandKind::ReportHeader;
        }
    }

    // A band's things to draw for a record, their rects from the band's top
    // left corner, before they are put on a page.
    struct BandItems {
        // The three lists run side by side. A suppressed element has no entry in them, so an
        // item's index may be lower than its element's.
        std::vector<DisplayItem> items;
        std::vector<std::size_t> elementOf;   // per item: its element
        std::vector<bool> waits;              // per item: its text needs the page count
        double height = 0;
    };

    // Changes nothing on the page, so emitBands() can measure the result, drop it and build it
    // again for the next page.
    BandItems build(std::size_t b, std::size_t record, Range scope) const
    {
        const ReportBand& band = m_def.bands[b];
        // The page footers' room was set aside from their designed height, so they must keep it.
        const bool mayGrow = band.kind != BandKind::PageHeader && band.kind != BandKind::PageFooter;
        const RecordContext context(*this, record, scope, m_page);
        BandItems out;
        std::vector<double> growth;
        for (std::size_t e = 0; e < band.elements.size(); ++e) {
            const ReportElement& el = band.elements[e];
            DisplayItem item;
            item.rect = QRectF(el.x, el.y, el.width, el.height);
            item.font = el.font;
            item.align = el.align;
            item.lineWidth = el.lineWidth;
            item.border = el.border;
            item.color = el.color;
            bool waits = false;
            switch (el.kind) {
            case ElementKind::Text:
                item.text = el.text;
                break;
            case ElementKind::Line:
                item.kind = DisplayItem::Kind::Line;
                break;
            case ElementKind::Box:
                item.kind = DisplayItem::Kind::Box;
                break;
            case ElementKind::Picture:
                item.kind = DisplayItem::Kind::Picture;
                item.text = el.text;
                try {
                    item.image = m_pictures.picture(el.text);
                } catch (const Error& fault) {
                    rethrowAt(fault, elementPlace(b, e));
                }
                break;
            case ElementKind::PageNofM:
                waits = true;
                break;
            case ElementKind::Field:
            case ElementKind::Formula: {
                // The item keeps its place with a blank text; whether it is suppressed is decided
                // in finishDeferred().
                if (m_report.formula(b, e).usesPageCount()) {
                    waits = true;
                    break;
                }
                const Variant v = valueOf(b, e, context);
                item.text = formatValue(v, el.format);
                // Goes on to the next element: no item is made, so there is no frame and no growth
                // either.
                if (suppressed(el, v, item.text))
                    continue;
                break;
            }
            }
            checkLength(b, e, item.text);
            double grown = 0;
            if (el.canGrow && item.kind == DisplayItem::Kind::Text && el.kind != ElementKind::PageNofM) {
                item.wrap = true;
                // A text still waiting for the page count wraps but cannot grow, since the bands
                // below it are placed before it is known.
                if (mayGrow && !waits) {
                    const double need = wrappedTextHeight(item.text, el.font, el.width);
                    if (need > el.height + 1e-9) {
                        grown = need - el.height;
                        item.rect.setHeight(need);
                    }
                }
            }
            out.items.push_back(std::move(item));
            out.elementOf.push_back(e);
            out.waits.push_back(waits);
            growth.push_back(grown);
        }
        // What lies below a grown element moves down by its growth (the most
        // of those above it); the band grows by the most any element's bottom went down.
        std::vector<double> shift(out.items.size(), 0);
        double extra = 0;
        for (std::size_t i = 0; i < out.items.size(); ++i) {
            const ReportElement& below = band.elements[out.elementOf[i]];
            // Above and below are judged by the designed positions. If two elements side by side
            // grow by 4 and 7, one lying below both moves down by 7.
            for (std::size_t j = 0; j < out.items.size(); ++j) {
                const ReportElement& above = band.elements[out.elementOf[j]];
                if (growth[j] > 0 && j != i && above.y + above.height <= below.y + 1e-9)
                    shift[i] = std::max(shift[i], growth[j]);
            }
        }
        for (std::size_t i = 0; i < out.items.size(); ++i) {
            out.items[i].rect.translate(0, shift[i]);
            // An element pushed down by 4 that itself grew by 3 makes the band 7 higher.
            extra = std::max(extra, shift[i] + growth[i]);
        }
        out.height = band.height + extra;
        return out;
    }

    // An element's text that no page could hold is refused before it is
    // measured and drawn.
    static void checkLength(std::size_t b, std::size_t e, const QString& text)
    {
        if (text.size() > kMaxElementText)
            err::fail(err::TooLarge, elementPlace(b, e) + QStringLiteral(": the text has %1 characters, more than the %2 "
                                                                          "an element may show")
                                                              .arg(text.size())
                                                              .arg(kMaxElementText));
    }

    // Empty is judged by the text shown, zero by the value itself: 0.004 stays even if its format
    // shows 0.00. A false is not taken for a zero.
    static bool suppressed(const ReportElement& el, const Variant& v, const QString& shown)
    {
        if (el.suppressIfEmpty && shown.trimmed().isEmpty())
            return true;
        return el.suppressIfZero && v.isNumericKind() && v.kind() != Variant::Kind::Boolean && v.toDouble() == 0;
    }

    void put(std::size_t b, BandItems&& band, std::size_t record, Range scope)
    {
        DisplayPage& page = m_doc.pages[std::size_t(m_page)];
        const double left = m_def.page.marginLeft;
        for (std::size_t i = 0; i < band.items.size(); ++i) {
            // The page's item count before the append is the index the item is about to get.
            if (band.waits[i])
                m_deferred.push_back({m_page, page.items.size(), b, band.elementOf[i], record, scope});
            // From the band's corner to the page's: with a left margin of 15 and m_y at 40, an
            // element at 10, 2 lands at 25, 42.
            band.items[i].rect.translate(left, m_y);
            page.items.push_back(std::move(band.items[i]));
        }
        m_y += band.height;
    }

    // Sets a band without asking for room, for page headers and footers, whose place is fixed.
    void place(std::size_t b, std::size_t record, Range scope) { put(b, build(b, record, scope), record, scope); }

    Variant valueOf(std::size_t b, std::size_t e, const RecordContext& c) const
    {
        try {
            return m_report.formula(b, e).evaluate(c);
        } catch (const Error& err) {
            rethrowAt(err, elementPlace(b, e));
        }
    }

    QString textOf(std::size_t b, std::size_t e, const RecordContext& c) const
    {
        const ReportElement& el = m_def.bands[b].elements[e];
        if (el.kind == ElementKind::PageNofM) {
            // The definition's %1 is the page and %2 the number of pages: page 3 of 12 gives "3 /
            // 12" when the element has no pattern.
            QString pattern = el.text.isEmpty() ? QStringLiteral("%1 / %2") : el.text;
            return pattern.replace(QStringLiteral("%1"), QString::number(c.pageNumber()))
                .replace(QStringLiteral("%2"), QString::number(c.pageCount()));
        }
        return formatValue(valueOf(b, e, c), el.format);
    }

    void finishDeferred()
    {
        // Must be set first, or pageCount() would still answer 0 to the formulas below.
        m_pageCountKnown = true;
        for (const Deferred& d : m_deferred) {
            DisplayItem& item = m_doc.pages[std::size_t(d.page)].items[d.item];
            // The same record, scope and page the band was built with, so the late value differs
            // from an early one only by the page count.
            const RecordContext context(*this, d.record, d.scope, d.page);
            const ReportElement& el = m_def.bands[d.band].elements[d.element];
            if (el.kind == ElementKind::PageNofM) {
                item.text = textOf(d.band, d.element, context);
                continue;
            }
            const Variant v = valueOf(d.band, d.element, context);
            item.text = formatValue(v, el.format);
            checkLength(d.band, d.element, item.text);
            // A suppressed value that waited for the page count leaves nothing, not even its frame.
            if (suppressed(el, v, item.text)) {
                // The item is emptied but not removed, as that would shift the indexes other
                // Deferred entries hold.
                item.text.clear();
                item.border = 0;
            }
        }
    }

    const CompiledReport& m_report;
    const ReportDefinition& m_def;
    const ReportRecords& m_records;
    const ParameterValues& m_parameters;
    PrintInfo m_print;   // one day for the whole run, also across midnight
    ReportDocument m_doc;
    double m_footerHeight = 0;
    // Where the bottom margin begins, measured from the paper's top; the page footer's room lies
    // above it.
    double m_bottom = 0;
    // The top of the next band on the current page.
    double m_y = 0;
    double m_contentTop = 0;
    int m_page = 0;
    bool m_pageEmpty = true;        // nothing but the page header on the page
    bool m_pageHasGroups = false;   // a group's or a record's band on the page
    bool m_pageCountKnown = false;
    // Where the page footer's totals begin; equal to the number of records on a page opened after
    // the last one.
    std::size_t m_pageFirstRecord = 0;
    std::vector<bool> m_visible;
    std::vector<std::vector<int>> m_groupOf;       // group level -> record -> group id
    std::vector<std::vector<Range>> m_ranges;      // group level -> group id -> records
    std::vector<Deferred> m_deferred;
    // This and the two below are caches that const methods fill while formulas are evaluated and
    // bands are built.
    mutable QHash<QString, int> m_pathIndex;
    mutable PictureFiles m_pictures;
    mutable std::map<std::tuple<quintptr, int, quint64, quint64>, Variant> m_totals;
};

Variant RecordContext::field(const QString& path) const
{
    const int i = m_run.pathIndex(path);
    // An unknown path is an error even where there is no record; a known path without a record is
    // only null.
    if (i < 0)
        err::fail(err::NoSuchField, QStringLiteral("the records hold no field \"%1\"").arg(path));
    if (m_record >= m_run.records().size())
        return Variant::null();
    return m_run.records().value(m_record, i);
}

Variant RecordContext::parameter(const QString& name) const
{
    // Looked up in lower case, so the keys of the values must be in lower case to be found.
    return m_run.parameters().value(name.toLower(), Variant::null());
}

Variant RecordContext::aggregate(Aggregate kind, const FormulaNode* expression, int group) const
{
    // Without a record there is no group to look up, so this answers before groupRange() would
    // index past the end.
    if (m_record >= m_run.records().size())
        return kind == Aggregate::Count || kind == Aggregate::Sum ? Variant(0) : Variant::null();
    // Without a group the total runs over the band's own scope: the group for its header and
    // footer, the page's records for a page footer, all records for the report's bands.
    const Range r = group < 0 ? m_scope : m_run.groupRange(group, m_record);
    return m_run.total(kind, expression, r);
}

int RecordContext::pageCount() const
{
    return m_run.pageCount();
}

Variant RecordContext::printDate() const
{
    // Midnight at the start of the day, so a formula sees no time of printing.
    return Variant::fromDateTime(QDateTime(m_run.print().date, QTime(0, 0)));
}

QString RecordContext::userName() const
{
    return m_run.print().user;
}

QString RecordContext::language() const
{
    return m_run.report().language();
}

QString RecordContext::translated(const QString& text) const
{
    return m_run.report().texts()(text);
}

}  // namespace

ReportDocument layoutReport(const CompiledReport& report, const ReportRecords& records, const ParameterValues& parameters,
                            const PrintInfo& print)
{
    LayoutRun run(report, records, parameters, print);
    return run.run();
}

}  // namespace qel::report
