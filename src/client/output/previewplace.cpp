/*
 * Turns the stored numbers of the last preview into a usable rectangle and writes them back when a
 * preview goes. The sign of the width carries the maximised state in both directions, so reading
 * and writing must agree on it.
 */
#include "client/output/previewplace.h"

#include "shared/settings.h"

#include <algorithm>

namespace qel::output {

namespace {

constexpr const char* kTop = "PrevTop";
constexpr const char* kLeft = "PrevLeft";
constexpr const char* kWidth = "PrevWidth";
constexpr const char* kHeight = "PrevHeight";

std::optional<int> readInt(const char* key)
{
    const QString text = QELSettings::instance().Value(QLatin1String(key)).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// One axis: the start and length pulled into the area's extent.
void fitAxis(int& start, int& length, int area, int screen)
{
    // With an area of 1000, start 900 and length 400 end at 1300, so the start becomes 600. Length
    // 1400 gives start -400, hence 0; it shrinks to 1000 on a screen of 1920, as 1000 exceeds 960,
    // but an area of 800 would keep 1400.
    length = std::max(length, MinPreviewSize);
    if (start >= 0 && start + length > area)
        start = area - length;
    if (start < 0) {
        start = 0;
        if (length > area && area > screen / 2)
            length = area;
    }
}

}  // namespace

PreviewPlace previewPlace(const StoredPreviewPlace& stored, QSize area, QSize screen)
{
    PreviewPlace place;
    int width = stored.width.value_or(area.width());
    // Tested before fitAxis(), which would raise a negative width to the minimum and lose the
    // mark.
    if (width < 0) {
        place.rect = QRect(QPoint(0, 0), area);
        place.maximised = true;
        return place;
    }
    int top = stored.top.value_or(0);
    int left = stored.left.value_or(0);
    int height = stored.height.value_or(area.height());
    fitAxis(top, height, area.height(), screen.height());
    fitAxis(left, width, area.width(), screen.width());
    place.rect = QRect(left, top, width, height);
    return place;
}

StoredPreviewPlace readPreviewPlace()
{
    return {readInt(kTop), readInt(kLeft), readInt(kWidth), readInt(kHeight)};
}

void writePreviewPlace(const QRect& rect, bool maximised)
{
    QELSettings& s = QELSettings::instance();
    s.setValue(QLatin1String(kTop), Variant(rect.top()));
    s.setValue(QLatin1String(kLeft), Variant(rect.left()));
    // At least 1 is negated, because a width of 0 has no sign to carry the mark.
    s.setValue(QLatin1String(kWidth), Variant(maximised ? -std::max(rect.width(), 1) : rect.width()));
    s.setValue(QLatin1String(kHeight), Variant(rect.height()));
}

}  // namespace qel::output
