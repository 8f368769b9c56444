// Where a report's preview window opens in the main window's area: the
// place the user left the last preview at (the user settings "PrevTop",
// "PrevLeft", "PrevWidth", "PrevHeight", in pixels; a negative width: it
// was maximised), pulled back into the area.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QSize>

#include <optional>

namespace qel::output {

struct StoredPreviewPlace {
    std::optional<int> top, left, width, height;
};

struct PreviewPlace {
    QRect rect;              // in the area's coordinates
    bool maximised = false;
};

// The smallest width and height of a preview.
constexpr int MinPreviewSize = 100;

// The place from the stored values, the area's size and the screen's size:
// the area's size where nothing is stored, at least MinPreviewSize each;
// a window that would hang out past the right or bottom edge is moved back
// in; one larger than the area starts at its edge and shrinks to the area
// only while the area is more than half the screen (a small area keeps the
// size, to be scrolled).
PreviewPlace previewPlace(const StoredPreviewPlace& stored, QSize area, QSize screen);

// The settings of the last preview, and storing a preview's place.
StoredPreviewPlace readPreviewPlace();
void writePreviewPlace(const QRect& rect, bool maximised);

}  // namespace qel::output
