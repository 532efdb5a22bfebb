/*
 * Reads the insertion frequency's leading number; normalizedFrequency writes it in general form,
 * raising anything below 1 to "1".
 */
#include "settings/Frequency.h"

#include "util/Text.h"

namespace zv::settings {

QString normalizedFrequency(const QString& text) {
    const QString general = generalNumberText(leadingNumber(text));
    return leadingNumber(general) < 1 ? QStringLiteral("1") : general;
}

double frequencyValue(const QString& text) {
    return leadingNumber(text);
}

}  // namespace zv::settings
