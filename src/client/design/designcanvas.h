// The designer's canvas: the report's bands stacked as on the page, each a
// caption bar over its area with a height handle at its bottom, and their
// elements. The scene is in millimetres; the view scales it by the zoom.
// The mouse selects (Shift adds, a rubber band on empty space), moves and
// resizes elements (the handle at a selected element's bottom right) and
// band heights; arrow keys move by 0.5 mm (Shift 5 mm); entries of the field
// tree dropped on a band become elements. Every change goes to the
// document, and the scene is drawn again from it.
#pragma once

#include <optional>

#include "client/design/designdocument.h"
#include "client/design/reportfieldtree.h"

#include <QtWidgets/QGraphicsView>

#include <functional>

class QGraphicsRectItem;

namespace qel::design {

// The caption of a band ("Page Header", "Group Header 1") in the user's language.
QString bandCaption(const rep::ReportBand& band);

class DesignCanvas : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr double kBarHeight = 5.0;     // mm of a band's caption bar at least
    static constexpr double kHandleSize = 2.0;    // mm of an element's resize handle
    static constexpr double kBandHandle = 1.5;    // mm of a band's height handle

    explicit DesignCanvas(DesignDocument& document, QWidget* parent = nullptr);

    DesignDocument& document() { return m_doc; }
    const ElementRefs& selection() const { return m_selection; }
    void setSelection(ElementRefs refs);
    // The band the user last clicked or selected in (-1 none).
    int currentBand() const { return m_currentBand; }
    // Where the user last clicked on the empty space of the current band (mm
    // from its top left), when he did since it became current.
    std::optional<QPointF> clickedPlace() const
    {
        return m_clickedBand == m_currentBand && m_currentBand >= 0 ? m_clicked : std::nullopt;
    }
    double contentWidth() const { return m_width; }
    void setCurrentBand(int band);

    double zoom() const { return m_zoom; }
    // A zoom the user chose; the page no longer follows the view's width.
    void setZoom(double zoom);
    // The zoom at which the page's width fills the view.
    void fitWidth();

    // Where the band's area, and an element, are in the scene (mm).
    QRectF bandArea(int band) const;
    QRectF elementRect(ElementRef ref) const;
    // The band whose area holds a scene point (-1 none).
    int bandAt(QPointF scenePoint) const;
    // The scene point of a widget point and back (for callers and tests).
    QPoint viewPoint(QPointF scenePoint) const { return mapFromScene(scenePoint); }

    // Deletes the selected elements (Delete key, the Edit menu).
    void deleteSelection();

Q_SIGNALS:
    // The selection or the current band changed.
    void selectionChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Until the user zooms, the page's width follows the view's.
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Drag { None, Move, Resize, BandHeight, Rubber };
    void rebuild();
    void applyZoom();
    void takeRubberSelection();
    ElementRef elementAt(QPointF scenePoint) const;
    bool onResizeHandle(QPointF scenePoint, ElementRef* ref) const;
    int bandHandleAt(QPointF scenePoint) const;
    void dropEntry(const FieldDrop& drop, QPointF scenePoint);

    DesignDocument& m_doc;
    QGraphicsScene m_scene;
    ElementRefs m_selection;
    int m_currentBand = -1;
    int m_clickedBand = -1;
    std::optional<QPointF> m_clicked;
    double m_zoom = 1.0;
    bool m_zoomed = false;   // the user chose a zoom
    double m_width = 180;              // mm between the page's margins
    double m_bar = kBarHeight;         // mm of a caption bar at this zoom
    std::vector<double> m_bandTops;    // per band (definition order): the top of its area

    Drag m_drag = Drag::None;
    QPointF m_pressScene;
    ElementRef m_dragRef;              // Resize: the element
    int m_dragBand = -1;               // BandHeight: the band
    std::vector<QGraphicsRectItem*> m_dragItems;
    bool m_rubberAdds = false;
    ElementRefs m_rubberBase;
};

}  // namespace qel::design
