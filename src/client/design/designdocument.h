// The report being designed: a definition and the changes made to it. Every
// change is a command on the document's undo stack (Ctrl+Z, Ctrl+Y), so the
// window above it only asks for changes and draws what the definition holds.
// Places and sizes are in millimetres; with the snap on, a moved or resized
// element lands on whole millimetres.
#pragma once

#include "components/report/definition.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtGui/QUndoStack>

#include <compare>
#include <functional>
#include <vector>

namespace qel::design {

namespace rep = qel::report;

// An element of the definition: its band's index and its index in the band.
struct ElementRef {
    int band = -1;
    int element = -1;
    friend auto operator<=>(const ElementRef&, const ElementRef&) = default;
};
using ElementRefs = std::vector<ElementRef>;

enum class Edge { Left, Right, Top, Bottom };
enum class SizeKind { Width, Height, Both };

// The order bands are shown and printed in: report header, page header, group
// headers from the outermost, detail, group footers from the innermost, page
// footer, report footer. Bands of one kind keep the definition's order.
std::vector<int> bandDisplayOrder(const rep::ReportDefinition& definition);

// A new report's definition: a page header, a detail band and a page footer.
rep::ReportDefinition blankDefinition(const QString& type);

class DesignDocument : public QObject {
    Q_OBJECT
public:
    static constexpr double kSnap = 1.0;            // mm
    static constexpr double kCaptionHeight = 5.0;   // mm of a caption put above a dropped field
    static constexpr double kFieldHeight = 5.0;     // mm
    static constexpr double kFieldWidth = 30.0;     // mm

    explicit DesignDocument(rep::ReportDefinition definition = {}, QObject* parent = nullptr);

    const rep::ReportDefinition& definition() const { return m_definition; }
    QUndoStack& undoStack() { return m_stack; }
    bool isModified() const { return !m_stack.isClean(); }
    void markSaved() { m_stack.setClean(); }

    bool snap() const { return m_snap; }
    void setSnap(bool on) { m_snap = on; }

    // --- bands and groups ---
    // Adds a band of the kind behind the others of its kind; answers its index.
    int addBand(rep::BandKind kind, int group = 0, double height = 10);
    void removeBand(int band);
    void setBandHeight(int band, double height);
    // Adds an innermost group with the key and its header and footer band;
    // answers the group's index.
    int addGroup(const QString& key);
    // Removes the group and its bands; later groups' bands follow their index.
    void removeGroup(int group);

    // --- elements ---
    ElementRef addElement(int band, const rep::ReportElement& element);
    // Where an element of the size lands in the band without covering
    // another: the wished place when it is free and within the width, else
    // the first free place at or below it beside or under the band's
    // elements, else below all of them at the left edge.
    static QPointF freePlace(const rep::ReportBand& band, QSizeF size, QPointF wish, double width);
    // A field dropped on a band at a place: the field, and on the detail band
    // also its caption at the same x in the page header (one made when
    // there is none). Answers the field.
    ElementRef dropField(int band, const QString& path, const QString& caption, QPointF at);
    // Moves by dx, dy; snapped moves land on whole millimetres (snap on).
    void moveElements(const ElementRefs& refs, double dx, double dy, bool snapped = true);
    // Moves the elements into another band, each to its place there (mm
    // from the band's top left, snapped when the snap is on); answers
    // where they are now.
    ElementRefs moveToBand(const ElementRefs& refs, int band, const std::vector<QPointF>& places);
    void resizeElement(ElementRef ref, double width, double height, bool snapped = true);
    // Lines the elements' edge up with the first one's.
    void align(const ElementRefs& refs, Edge edge);
    // Gives the elements the first one's width, height or both.
    void sameSize(const ElementRefs& refs, SizeKind kind);
    void deleteElements(const ElementRefs& refs);
    void changeElement(ElementRef ref, const rep::ReportElement& element);

    // The elements as the clipboard carries them (the report format); paste
    // puts them into the band at their places and answers them.
    QByteArray copy(const ElementRefs& refs) const;
    ElementRefs paste(int band, const QByteArray& bytes);

    // A change of the report as a whole (page, groups, parameters, selection).
    void changeReport(const rep::ReportDefinition& definition, const QString& what);

    const rep::ReportElement* element(ElementRef ref) const;
    bool valid(ElementRef ref) const { return element(ref) != nullptr; }

Q_SIGNALS:
    // The definition changed (a command done, undone or redone).
    void changed();

private:
    friend class DefinitionCommand;
    void apply(rep::ReportDefinition after, const QString& what, int mergeId = -1);
    void put(const rep::ReportDefinition& definition);
    double snapped(double value, bool snapping) const;
    // Each element after the first changed to match the first one.
    void matchFirst(const ElementRefs& refs, const QString& what,
                    const std::function<void(const rep::ReportElement&, rep::ReportElement&)>& match);

    rep::ReportDefinition m_definition;
    QUndoStack m_stack;
    bool m_snap = true;
};

}  // namespace qel::design
