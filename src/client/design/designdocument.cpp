/*
 * Turns requests to edit a report into undoable steps on a definition held in memory. An edit
 * copies the current definition, changes the copy and passes it to apply, which drops it when
 * nothing differs and otherwise pushes a command holding the states before and after. Pushing runs
 * the command's redo, and redo, like undo, goes through put, which swaps the definition in and
 * emits changed. Bands and elements are addressed by their index in the stored lists, so an edit
 * that inserts or removes one shifts the references behind it.
 */
#include "client/design/designdocument.h"

#include "components/report/definition_json.h"
#include "platform/error.h"

#include <QtCore/QRectF>
#include <QtGui/QUndoCommand>

#include <algorithm>
#include <cmath>

namespace qel::design {

namespace {

// The place of a band kind in the stacking order.
int rankOf(rep::BandKind kind)
{
    switch (kind) {
    case rep::BandKind::ReportHeader: return 0;
    case rep::BandKind::PageHeader: return 1;
    case rep::BandKind::GroupHeader: return 2;
    case rep::BandKind::Detail: return 3;
    case rep::BandKind::GroupFooter: return 4;
    case rep::BandKind::PageFooter: return 5;
    case rep::BandKind::ReportFooter: return 6;
    }
    // A value outside the enumeration stacks with the detail bands.
    return 3;
}

// Group headers from the outermost group, footers from the innermost.
std::pair<int, int> sortKey(const rep::ReportBand& band)
{
    const int rank = rankOf(band.kind);
    if (band.kind == rep::BandKind::GroupHeader)
        return {rank, band.group};
    // Pairs compare by rank first, then by group. Negating the group reverses the footers: with
    // groups 0 and 1 the headers sort as (2,0), (2,1) and the footers as (4,-1), (4,0), so group 1
    // closes before group 0.
    if (band.kind == rep::BandKind::GroupFooter)
        return {rank, -band.group};
    return {rank, 0};
}

// Puts the band behind the last band that stacks before or with it, so the
// stored order reads as the page does; its place.
size_t insertBand(rep::ReportDefinition& d, const rep::ReportBand& band)
{
    size_t place = 0;
    // The scan goes on past the first band that stacks later, because the stored bands need not be
    // in stacking order. With page header, detail and page footer stored, a group header only
    // ranks behind the first, so its place is 1; in an empty list it is 0.
    for (size_t i = 0; i < d.bands.size(); ++i)
        if (sortKey(d.bands[i]) <= sortKey(band))
            place = i + 1;
    d.bands.insert(d.bands.begin() + std::ptrdiff_t(place), band);
    return place;
}

// Every element named once, in band and element order.
ElementRefs validSorted(const rep::ReportDefinition& d, ElementRefs refs)
{
    // Sorting puts equal references side by side, which std::unique needs. Dropping duplicates
    // matters to the callers: a move would otherwise shift an element twice, and a delete would
    // erase its neighbour as well.
    std::sort(refs.begin(), refs.end());
    refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
    std::erase_if(refs, [&](const ElementRef& r) {
        return r.band < 0 || r.band >= int(d.bands.size()) || r.element < 0
               || r.element >= int(d.bands[size_t(r.band)].elements.size());
    });
    return refs;
}

// Does no range check; the callers pass references that went through valid or validSorted first.
rep::ReportElement& at(rep::ReportDefinition& d, ElementRef r)
{
    return d.bands[size_t(r.band)].elements[size_t(r.element)];
}

}  // namespace

// One change: the definition before and after it. Keyboard moves of the
// same elements merge into one step.
class DefinitionCommand : public QUndoCommand {
public:
    DefinitionCommand(DesignDocument& doc, rep::ReportDefinition before, rep::ReportDefinition after,
                      const QString& what, int mergeId)
        : QUndoCommand(what), m_doc(doc), m_before(std::move(before)), m_after(std::move(after)), m_mergeId(mergeId)
    {
    }
    // QUndoStack calls redo when the command is pushed too, so this is also how a change takes
    // effect the first time.
    void redo() override { m_doc.put(m_after); }
    void undo() override { m_doc.put(m_before); }
    int id() const override { return m_mergeId; }
    // Qt offers a merge only when both commands have the same id and it is not -1, so here only
    // keyboard moves come this far. The text lists the moved elements, and a different list keeps
    // the steps apart. m_before stays as it was, so one undo goes back to where the first of the
    // merged moves began.
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* o = static_cast<const DefinitionCommand*>(other);
        if (o->text() != text())
            return false;
        m_after = o->m_after;
        return true;
    }

private:
    // The commands belong to the undo stack, a member of this same document, so the reference
    // holds as long as they do.
    DesignDocument& m_doc;
    // Both states are whole definitions, so undo and redo need not know what kind of edit was
    // made; the price is two full copies for a step.
    rep::ReportDefinition m_before;
    rep::ReportDefinition m_after;
    int m_mergeId;
};

std::vector<int> bandDisplayOrder(const rep::ReportDefinition& definition)
{
    // Holds indexes into definition.bands, which itself stays unsorted: a detail band stored
    // before a page header gives {1, 0}.
    std::vector<int> order(definition.bands.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return sortKey(definition.bands[size_t(a)]) < sortKey(definition.bands[size_t(b)]);
    });
    return order;
}

rep::ReportDefinition blankDefinition(const QString& type)
{
    rep::ReportDefinition d;
    d.title = type;
    d.source.type = type;
    // The braces give kind, group, height in millimetres and elements. The three bands are already
    // in stacking order, so insertBand is not needed.
    d.bands.push_back({rep::BandKind::PageHeader, 0, 15, {}});
    d.bands.push_back({rep::BandKind::Detail, 0, 6, {}});
    d.bands.push_back({rep::BandKind::PageFooter, 0, 10, {}});
    return d;
}

DesignDocument::DesignDocument(rep::ReportDefinition definition, QObject* parent)
    : QObject(parent), m_definition(std::move(definition))
{
}

// Meant for the commands alone: a change made here directly would get no undo step, and the next
// undo would overwrite it. Pointers got from element() must not be used after this, as the lists
// they point into are replaced.
void DesignDocument::put(const rep::ReportDefinition& definition)
{
    m_definition = definition;
    Q_EMIT changed();
}

void DesignDocument::apply(rep::ReportDefinition after, const QString& what, int mergeId)
{
    // An edit without effect, such as a move by nothing, adds no undo step, sends no signal and
    // leaves the modified state alone.
    if (after == m_definition)
        return;
    // The push runs redo at once, so changed is emitted before apply returns, and listeners hear
    // of an edit before its caller has the new index or reference. Pushing also discards steps
    // that were undone and not redone.
    m_stack.push(new DefinitionCommand(*this, m_definition, std::move(after), what, mergeId));
}

// Snaps only when both the caller and the document's own switch ask for it. With a step of 1 mm,
// 12.4 becomes 12 and 12.5 becomes 13.
double DesignDocument::snapped(double value, bool snapping) const
{
    if (!snapping || !m_snap)
        return value;
    return std::round(value / kSnap) * kSnap;
}

// Null when either index is out of range, which covers a default ElementRef with its -1 indexes.
// The pointer leads into the current definition and is good only until the next change.
const rep::ReportElement* DesignDocument::element(ElementRef ref) const
{
    if (ref.band < 0 || ref.band >= int(m_definition.bands.size()))
        return nullptr;
    const auto& elements = m_definition.bands[size_t(ref.band)].elements;
    if (ref.element < 0 || ref.element >= int(elements.size()))
        return nullptr;
    return &elements[size_t(ref.element)];
}

int DesignDocument::addBand(rep::BandKind kind, int group, double height)
{
    rep::ReportDefinition d = m_definition;
    // A negative height becomes 0. The bands behind the new one move up an index, so references
    // into them have to be taken anew.
    const size_t place = insertBand(d, rep::ReportBand{kind, group, std::max(0.0, height), {}});
    apply(std::move(d), QStringLiteral("add band"));
    return int(place);
}

void DesignDocument::removeBand(int band)
{
    if (band < 0 || band >= int(m_definition.bands.size()))
        return;
    rep::ReportDefinition d = m_definition;
    // The band's elements go with it, while the list of groups is left alone even when the band
    // was a group's header or footer.
    d.bands.erase(d.bands.begin() + band);
    apply(std::move(d), QStringLiteral("remove band"));
}

void DesignDocument::setBandHeight(int band, double height)
{
    if (band < 0 || band >= int(m_definition.bands.size()))
        return;
    rep::ReportDefinition d = m_definition;
    // The clamp follows the snap, so the result is never below 0. Elements reaching under the new
    // height keep their places.
    d.bands[size_t(band)].height = std::max(0.0, snapped(height, true));
    apply(std::move(d), QStringLiteral("band height"));
}

int DesignDocument::addGroup(const QString& key)
{
    rep::ReportDefinition d = m_definition;
    // A group's number is its index in the list, and appending makes it the innermost. With one
    // group present the new one is 1: its header lands behind header 0 and its footer ahead of
    // footer 0.
    const int group = int(d.groups.size());
    d.groups.push_back({key, false, false, 0});
    for (const rep::BandKind kind : {rep::BandKind::GroupHeader, rep::BandKind::GroupFooter})
        insertBand(d, rep::ReportBand{kind, group, 8, {}});
    apply(std::move(d), QStringLiteral("add group"));
    return group;
}

void DesignDocument::removeGroup(int group)
{
    if (group < 0 || group >= int(m_definition.groups.size()))
        return;
    rep::ReportDefinition d = m_definition;
    d.groups.erase(d.groups.begin() + group);
    // Other bands have a group number as well, commonly 0, that does not tie them to a group.
    // Without the test of the kind, removing group 0 would take the detail band too.
    const auto grouped = [](const rep::ReportBand& b) {
        return b.kind == rep::BandKind::GroupHeader || b.kind == rep::BandKind::GroupFooter;
    };
    std::erase_if(d.bands, [&](const rep::ReportBand& b) { return grouped(b) && b.group == group; });
    // Closes the gap in the numbers: of groups 0, 1 and 2, removing 1 turns the bands of 2 into
    // bands of 1, in step with the shortened list.
    for (rep::ReportBand& b : d.bands)
        if (grouped(b) && b.group > group)
            --b.group;
    apply(std::move(d), QStringLiteral("remove group"));
}

ElementRef DesignDocument::addElement(int band, const rep::ReportElement& element)
{
    if (band < 0 || band >= int(m_definition.bands.size()))
        return {};
    rep::ReportDefinition d = m_definition;
    rep::ReportBand& target = d.bands[size_t(band)];
    target.elements.push_back(element);
    // The band grows to hold it.
    target.height = std::max(target.height, element.y + element.height);
    // Worked out before d is moved into apply, since target refers into d.
    const ElementRef ref{band, int(target.elements.size()) - 1};
    apply(std::move(d), QStringLiteral("add element"));
    return ref;
}

QPointF DesignDocument::freePlace(const rep::ReportBand& band, QSizeF size, QPointF wish, double width)
{
    // Touching edges do not cover each other; a line has no height.
    const auto covers = [&](QPointF at) {
        // QRectF::intersects finds no overlap with a rectangle of no height or width, so a flat
        // line counts as 0.01 mm thick here and below.
        const QRectF r(at, QSizeF(size.width(), std::max(size.height(), 0.01)));
        for (const rep::ReportElement& e : band.elements)
            if (r.intersects(QRectF(e.x, e.y, std::max(e.width, 0.01), std::max(e.height, 0.01))))
                return true;
        return false;
    };
    const auto fits = [&](QPointF at) {
        // The tiny allowance keeps an element that exactly fills the width from failing on
        // rounding.
        return at.x() >= 0 && at.y() >= 0 && at.x() + size.width() <= width + 1e-9 && !covers(at);
    };
    wish = QPointF(std::max(0.0, wish.x()), std::max(0.0, wish.y()));
    if (fits(wish))
        return wish;
    // Candidate places come from the wish and the edges of the elements present, with a gap of one
    // snap step. For a 30 x 5 element wished at (0, 0), where another of that size lies, the
    // places right of it and under it are (31, 0) and (0, 6). The first is taken in a width of
    // 190; in a width of 50 it would reach 61, so the second is.
    std::vector<double> xs{wish.x(), 0}, ys{wish.y()};
    double bottom = 0;
    for (const rep::ReportElement& e : band.elements) {
        xs.push_back(e.x + e.width + kSnap);
        ys.push_back(e.y);
        ys.push_back(e.y + e.height + kSnap);
        bottom = std::max(bottom, e.y + e.height + kSnap);
    }
    std::sort(ys.begin(), ys.end());
    // The wished x stays in front, so at a given height it is tried before the others, which
    // follow from left to right.
    std::sort(xs.begin() + 1, xs.end());
    for (double y : ys) {
        // Tops and bottoms above the wish are passed over, as the search only goes downwards.
        if (y < wish.y())
            continue;
        for (double x : xs)
            if (fits(QPointF(x, y)))
                return QPointF(x, y);
    }
    // An element wider than the width fits nowhere and ends here, below the others.
    return QPointF(0, bottom);
}

ElementRef DesignDocument::dropField(int band, const QString& path, const QString& caption, QPointF at)
{
    if (band < 0 || band >= int(m_definition.bands.size()) || path.isEmpty())
        return {};
    rep::ReportDefinition d = m_definition;
    rep::ReportElement field;
    field.kind = rep::ElementKind::Field;
    field.text = path;
    field.x = std::max(0.0, snapped(at.x(), true));
    field.y = std::max(0.0, snapped(at.y(), true));
    field.width = kFieldWidth;
    field.height = kFieldHeight;
    auto& elements = d.bands[size_t(band)].elements;
    elements.push_back(field);
    // Taken now, because inserting a page header further down may move the bands in memory and
    // leave the elements reference dangling.
    ElementRef ref{band, int(elements.size()) - 1};
    if (d.bands[size_t(band)].kind == rep::BandKind::Detail && !caption.isEmpty()) {
        int header = -1;
        for (size_t i = 0; i < d.bands.size() && header < 0; ++i)
            if (d.bands[i].kind == rep::BandKind::PageHeader)
                header = int(i);
        if (header < 0) {
            // Page headers stack first but behind report headers.
            size_t place = 0;
            // Without a report header the place stays 0. If the detail band is then at index 0,
            // the new header takes that index and the field is found in band 1.
            for (size_t i = 0; i < d.bands.size(); ++i)
                if (d.bands[i].kind == rep::BandKind::ReportHeader)
                    place = i + 1;
            d.bands.insert(d.bands.begin() + std::ptrdiff_t(place), {rep::BandKind::PageHeader, 0, kCaptionHeight, {}});
            header = int(place);
            if (header <= band)
                ++ref.band;   // the field's band moved down one place
        }
        rep::ReportBand& h = d.bands[size_t(header)];
        rep::ReportElement text;
        text.kind = rep::ElementKind::Text;
        text.text = caption;
        text.x = field.x;
        // Sets the caption on the header's bottom edge, next to the data: y is 10 in a 15 mm
        // header, and 0 in one lower than the caption.
        text.y = std::max(0.0, h.height - kCaptionHeight);
        text.width = field.width;
        text.height = kCaptionHeight;
        text.font.bold = true;
        h.elements.push_back(text);
    }
    // Field, caption and a header made for it go in as one command, so a single undo takes them
    // all back.
    apply(std::move(d), QStringLiteral("drop field"));
    return ref;
}

void DesignDocument::moveElements(const ElementRefs& refs, double dx, double dy, bool snapping)
{
    rep::ReportDefinition d = m_definition;
    const ElementRefs sorted = validSorted(d, refs);
    for (const ElementRef& r : sorted) {
        rep::ReportElement& e = at(d, r);
        // The new position is snapped, not the distance: 3.4 moved by 1 lands on 4. Elements stop
        // at the edge one by one, so moving x = 2 and x = 10 by -5 gives 0 and 5 and narrows the
        // gap between them.
        e.x = std::max(0.0, snapped(e.x + dx, snapping));
        e.y = std::max(0.0, snapped(e.y + dy, snapping));
    }
    // The key is the step's text and also what mergeWith compares. It is built from the sorted
    // references, so the order of selection makes no difference.
    QString key = QStringLiteral("move");
    for (const ElementRef& r : sorted)
        key += QStringLiteral(" %1.%2").arg(r.band).arg(r.element);
    // Keyboard steps (unsnapped) of the same elements are one step to undo.
    apply(std::move(d), key, snapping ? -1 : 1);
}

ElementRefs DesignDocument::moveToBand(const ElementRefs& refs, int band, const std::vector<QPointF>& places)
{
    if (band < 0 || band >= int(m_definition.bands.size()) || refs.size() != places.size())
        return {};
    rep::ReportDefinition d = m_definition;
    std::vector<rep::ReportElement> moving;
    // Copies are taken in the order of refs, to which places runs parallel; validSorted below
    // would lose that pairing. One invalid reference ends the call before anything is applied.
    for (size_t i = 0; i < refs.size(); ++i) {
        if (!valid(refs[i]))
            return {};
        rep::ReportElement e = *element(refs[i]);
        e.x = std::max(0.0, snapped(places[i].x(), true));
        e.y = std::max(0.0, snapped(places[i].y(), true));
        moving.push_back(e);
    }
    // Out of their bands from the last, so the indexes still to go stay right.
    const ElementRefs sorted = validSorted(d, refs);
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        auto& elements = d.bands[size_t(it->band)].elements;
        elements.erase(elements.begin() + it->element);
    }
    // The target may be one of the bands just emptied, so new indexes are counted after the
    // removal: moving the first of three elements within its band gives it index 2.
    auto& target = d.bands[size_t(band)].elements;
    ElementRefs moved;
    for (const rep::ReportElement& e : moving) {
        target.push_back(e);
        moved.push_back({band, int(target.size()) - 1});
    }
    apply(std::move(d), QStringLiteral("move to band"));
    return moved;
}

void DesignDocument::resizeElement(ElementRef ref, double width, double height, bool snapping)
{
    if (!valid(ref))
        return;
    rep::ReportDefinition d = m_definition;
    rep::ReportElement& e = at(d, ref);
    // A line may be flat; other elements keep a size.
    const double least = e.kind == rep::ElementKind::Line ? 0.0 : kSnap;
    e.width = std::max(e.kind == rep::ElementKind::Line ? 0.0 : least, snapped(width, snapping));
    // The minimum comes after the snap, which can round down to nothing: 0.4 snaps to 0 and is
    // raised to 1 mm, except on a line.
    e.height = std::max(least, snapped(height, snapping));
    apply(std::move(d), QStringLiteral("resize"));
}

void DesignDocument::matchFirst(const ElementRefs& refs, const QString& what,
                                const std::function<void(const rep::ReportElement&, rep::ReportElement&)>& match)
{
    if (refs.size() < 2 || !valid(refs.front()))
        return;
    rep::ReportDefinition d = m_definition;
    // The anchor is the first in the caller's order, so it is read before the references are
    // sorted. It is a copy because the loop visits the anchor too, and match must not read from
    // the element it is writing.
    const rep::ReportElement anchor = at(d, refs.front());
    for (const ElementRef& r : validSorted(d, refs))
        match(anchor, at(d, r));
    apply(std::move(d), what);
}

void DesignDocument::align(const ElementRefs& refs, Edge edge)
{
    matchFirst(refs, QStringLiteral("align"), [edge](const rep::ReportElement& anchor, rep::ReportElement& e) {
        switch (edge) {
        case Edge::Left: e.x = anchor.x; break;
        // With the anchor's right edge at 50, an element 10 wide goes to x = 40. One wider than
        // that edge allows would start left of the band and is held at 0.
        case Edge::Right: e.x = std::max(0.0, anchor.x + anchor.width - e.width); break;
        case Edge::Top: e.y = anchor.y; break;
        case Edge::Bottom: e.y = std::max(0.0, anchor.y + anchor.height - e.height); break;
        }
    });
}

void DesignDocument::sameSize(const ElementRefs& refs, SizeKind kind)
{
    matchFirst(refs, QStringLiteral("same size"), [kind](const rep::ReportElement& anchor, rep::ReportElement& e) {
        // Testing for the opposite kind lets Both pass this condition and the next.
        if (kind != SizeKind::Height)
            e.width = anchor.width;
        if (kind != SizeKind::Width)
            e.height = anchor.height;
    });
}

void DesignDocument::deleteElements(const ElementRefs& refs)
{
    rep::ReportDefinition d = m_definition;
    const ElementRefs sorted = validSorted(d, refs);
    // From the last, so the indexes still to go stay right.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        auto& elements = d.bands[size_t(it->band)].elements;
        elements.erase(elements.begin() + it->element);
    }
    apply(std::move(d), QStringLiteral("delete"));
}

void DesignDocument::changeElement(ElementRef ref, const rep::ReportElement& element)
{
    if (!valid(ref))
        return;
    rep::ReportDefinition d = m_definition;
    // Replaces the element whole, with no snapping or clamping; the values are taken as the caller
    // gives them.
    at(d, ref) = element;
    apply(std::move(d), QStringLiteral("change"));
}

QByteArray DesignDocument::copy(const ElementRefs& refs) const
{
    const ElementRefs sorted = validSorted(m_definition, refs);
    if (sorted.empty())
        return {};
    // The format carries whole definitions, so the elements travel in a definition with a single
    // band. They go in band and element order, not in the order of selection.
    rep::ReportDefinition carrier;
    carrier.source.type = m_definition.source.type;
    rep::ReportBand band;
    for (const ElementRef& r : sorted)
        band.elements.push_back(*element(r));
    carrier.bands.push_back(band);
    return rep::writeDefinition(carrier);
}

ElementRefs DesignDocument::paste(int band, const QByteArray& bytes)
{
    if (band < 0 || band >= int(m_definition.bands.size()) || bytes.isEmpty())
        return {};
    rep::ReportDefinition carrier;
    try {
        carrier = rep::readDefinition(bytes);
    } catch (const Error&) {
        return {};   // not elements of ours: nothing to paste
    }
    rep::ReportDefinition d = m_definition;
    auto& elements = d.bands[size_t(band)].elements;
    ElementRefs pasted;
    // Elements from whichever bands the bytes hold end up in the one target band, in order and at
    // unchanged positions. The rest of the carrier, such as its source type, is not used.
    for (const rep::ReportBand& b : carrier.bands)
        for (const rep::ReportElement& e : b.elements) {
            elements.push_back(e);
            pasted.push_back({band, int(elements.size()) - 1});
        }
    apply(std::move(d), QStringLiteral("paste"));
    return pasted;
}

void DesignDocument::changeReport(const rep::ReportDefinition& definition, const QString& what)
{
    apply(definition, what);
}

}  // namespace qel::design
