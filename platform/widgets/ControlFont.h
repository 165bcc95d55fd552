#pragma once

#include <QFont>
#include <QString>

// A control's own font: `name` (or any sans-serif font when it is missing) at a character
// height of `pixels`, bold or not.
QFont ControlFont(const QString &name, int pixels, bool bold);
