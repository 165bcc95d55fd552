#include "widgets/base/LegibleText.h"

#include <algorithm>
#include <cmath>

namespace iniview {

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF())
        + 0.0722 * linear(rgb.blueF());
}

// The ratio that normal text needs to be read easily (WCAG, level AA).
constexpr double legibleRatio = 4.5;

} // namespace

double ContrastRatio(const QColor &first, const QColor &second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor LegibleText(const QColor &background, const QColor &text)
{
    return ContrastRatio(background, text) >= legibleRatio ? text : QColor(Qt::black);
}

} // namespace iniview
