// The designer's properties panel: the place and size, content (text, field
// path, formula, picture file), format, font, alignment and line width of
// the selected element, whether it can grow or is suppressed when empty or
// zero, its border and colour, or the height of the selected band (and the key
// formula of a group's band). A formula is
// checked by the engine's parser as it is typed; a fault shows with its
// place below the box. A value confirmed (Enter, leaving the box, a click on
// a check box or a choice) is one change of the document.
#pragma once

#include "client/design/designdocument.h"

#include <QtWidgets/QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace qel::design {

class PropertiesPanel : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesPanel(DesignDocument& document, QWidget* parent = nullptr);

    // What the panel shows: one element, else the band (-1: nothing).
    void showSelection(const ElementRefs& selection, int band);
    // The width the panel needs with all its rows shown.
    int fullWidth() const { return m_fullWidth; }

    QLineEdit* contentBox() const { return m_content; }
    QLabel* formulaError() const { return m_error; }
    QLineEdit* groupKeyBox() const { return m_groupKey; }
    QCheckBox* canGrowBox() const { return m_canGrow; }
    QCheckBox* suppressIfEmptyBox() const { return m_suppressEmpty; }
    QCheckBox* suppressIfZeroBox() const { return m_suppressZero; }
    QDoubleSpinBox* borderBox() const { return m_border; }
    QLineEdit* colourBox() const { return m_colour; }
    QLabel* colourError() const { return m_colourError; }

private:
    void apply();
    void checkContent();
    int groupOfBand() const;
    void setRow(QWidget* field, bool visible);
    void chooseColour();
    void showColour(const QString& colour);

    DesignDocument& m_doc;
    ElementRef m_ref;
    int m_band = -1;
    int m_fullWidth = 0;
    bool m_loading = false;
    QFormLayout* m_form = nullptr;
    QDoubleSpinBox* m_x = nullptr;
    QDoubleSpinBox* m_y = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
    QWidget* m_place = nullptr;
    QWidget* m_size = nullptr;
    QLineEdit* m_content = nullptr;
    QLabel* m_contentLabel = nullptr;
    QLabel* m_error = nullptr;
    QLineEdit* m_format = nullptr;
    QLineEdit* m_fontFamily = nullptr;
    QDoubleSpinBox* m_fontSize = nullptr;
    QWidget* m_font = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QWidget* m_styles = nullptr;
    QComboBox* m_align = nullptr;
    QDoubleSpinBox* m_lineWidth = nullptr;
    QCheckBox* m_canGrow = nullptr;
    QCheckBox* m_suppressEmpty = nullptr;
    QCheckBox* m_suppressZero = nullptr;
    QWidget* m_suppress = nullptr;
    QDoubleSpinBox* m_border = nullptr;
    QLineEdit* m_colour = nullptr;
    QToolButton* m_colourButton = nullptr;
    QWidget* m_colourRow = nullptr;
    QLabel* m_colourError = nullptr;
    QDoubleSpinBox* m_bandHeight = nullptr;
    QLineEdit* m_groupKey = nullptr;
};

}  // namespace qel::design
