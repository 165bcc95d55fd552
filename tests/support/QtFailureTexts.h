#pragma once

#include "FailureTexts.h"

#include <QString>

#include <string_view>

// The box text of a file at `path` that cannot be opened, for the system's text `cause`, as
// the Qt text that a box or label holds.
inline QString CannotOpenFileBox(const QString &path, std::string_view cause)
{
    return QString::fromStdString(CannotOpenFileBox(path.toStdString(), cause));
}
