#pragma once

#include <QString>

namespace zv::settings {

// The insertion frequency field's text after its change handling: the number
// at the start of the text in general form with at most 15 significant
// digits ("007" -> "7", "2.50" -> "2.5", "12abc" -> "12"), and "1" for
// anything below 1. Normalizing a normal text changes nothing, so the
// handler's own write ends the repetition.
QString normalizedFrequency(const QString& text);

// The insertion frequency N that a field's text stands for.
double frequencyValue(const QString& text);

}  // namespace zv::settings
