/*
 * Converts between pixels and the stored twips, limiting values to 16 bits in both directions.
 */
#include "shared/placesetting.h"

#include "shared/screenplace.h"
#include "shared/settings.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qel::placesetting {

namespace {

constexpr int Least = std::numeric_limits<int16_t>::min();
constexpr int Most = std::numeric_limits<int16_t>::max();

}  // namespace

std::optional<int> read(const QString& key)
{
    bool ok = false;
    const double v = QELSettings::instance().Value(key).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // Clamped while still a double, because converting one beyond int's range is undefined; a
    // stored 40000 reads as 32767.
    return int(std::clamp(v, double(Least), double(Most)));
}

void write(const QString& key, int pixels)
{
    // Multiplied in 64 bits so a large pixel count cannot overflow before the clamp.
    const int64_t twips = int64_t(pixels) * TwipsPerPixel;
    QELSettings::instance().setValue(key, Variant(int(std::clamp<int64_t>(twips, Least, Most))));
}

}  // namespace qel::placesetting
