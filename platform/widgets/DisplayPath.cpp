#include "DisplayPath.h"

#include "DisplayText.h"
#include "EFOpenError.h"
#include "NativePath.h"

QString DisplayPath(const QString &path)
{
    try {
        return DisplayText(NativePath(path));
    } catch (const EFOpenError &) {
        // Showing a name never fails: opening that file is what reports the ambiguity.
        return path;
    }
}
