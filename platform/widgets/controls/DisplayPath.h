#pragma once

#include <QString>

namespace iniview {

// `path`, a name as Qt decoded it, shown as the outline shows the bytes it names:
// DisplayText(NativePath(path)), so a name that is not UTF-8 reads the same in both instead of
// with Qt's U+FFFD. Where NativePath cannot tell the bytes (EFOpenError), `path` as it is.
QString DisplayPath(const QString &path);

} // namespace iniview
