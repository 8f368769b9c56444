// Window places and sizes as the user settings keep them: in twips, each a
// 16-bit number (the form the settings have always had), read back as
// pixels by the windows that keep their place.
#pragma once

#include <QtCore/QString>

#include <optional>

namespace qel::placesetting {

// A stored place or size in twips, within 16 bits; nullopt when none is stored.
std::optional<int> read(const QString& key);
// Stores a place or size given in pixels, as twips within 16 bits.
void write(const QString& key, int pixels);

}  // namespace qel::placesetting
