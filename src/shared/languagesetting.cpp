/*
 * Keeps the language number under one key; UIStrings::startLanguage decides between the stored
 * value and the fallback.
 */
#include "shared/languagesetting.h"

#include "shared/settings.h"
#include "shared/uistrings.h"

namespace qel::languagesetting {

int read(const QELSettings& settings, int otherwise)
{
    return UIStrings::startLanguage(settings.Value(Key), otherwise);
}

void store(QELSettings& settings, int language)
{
    settings.setValue(Key, Variant(int32_t(language)));
}

}  // namespace qel::languagesetting
