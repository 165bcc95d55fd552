/*
 * Builds a font by family name, falling back to sans serif; a `pixels` of zero or less keeps the
 * default size.
 */
#include "ControlFont.h"

#include <QStringList>

QFont ControlFont(const QString &name, int pixels, bool bold)
{
    QFont font;
    font.setFamilies(QStringList { name, QStringLiteral("Sans Serif") });
    font.setStyleHint(QFont::SansSerif);
    if (pixels > 0)
        font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}
