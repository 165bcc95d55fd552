#pragma once

#include <QColor>

namespace iniview {

// The contrast ratio of two colours by their relative luminance (sRGB), from 1 (the same
// luminance) to 21 (black on white); the order of the two does not matter.
double ContrastRatio(const QColor &first, const QColor &second);

// The colour for text on `background`: `text` where it reaches a contrast of 4.5 to 1 against
// it, else black. A desktop's light window text stays legible on a light window colour.
QColor LegibleText(const QColor &background, const QColor &text);

} // namespace iniview
