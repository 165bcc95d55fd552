#include "widgets/controls/DisplayPath.h"

#include "core/failures/EFOpenError.h"
#include "text/DisplayText.h"
#include "widgets/controls/NativePath.h"

namespace iniview {

QString DisplayPath(const QString &path)
{
    try {
        return DisplayText(NativePath(path));
    } catch (const EFOpenError &) {
        // Showing a name never fails: opening that file is what reports the ambiguity.
        return path;
    }
}

} // namespace iniview
