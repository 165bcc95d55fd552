#include "widgets/controls/FileNameIconProvider.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>

namespace iniview {

QMimeType FileNameIconProvider::typeOf(const QFileInfo &info) const
{
    // By extension the database looks at the entry's kind and its name, never its bytes.
    return types_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
}

QIcon FileNameIconProvider::icon(const QFileInfo &info) const
{
    if (info.isRoot())
        return icon(Drive);
    if (info.isDir())
        return icon(Folder);
    return QIcon::fromTheme(typeOf(info).iconName(), icon(File));
}

QString FileNameIconProvider::type(const QFileInfo &info) const
{
    // Qt's own names folders, links and the rest without reading anything.
    if (!info.isFile() || info.isRoot())
        return QFileIconProvider::type(info);
    const QMimeType type = typeOf(info);
    if (!type.isDefault())
        return type.comment().isEmpty() ? type.name() : type.comment();
    // A name the database knows nothing of, such as an INI file's: named by its extension,
    // in the words Qt's dialog has translations for.
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QCoreApplication::translate("QFileDialog", "File")
                            : QCoreApplication::translate("QFileDialog", "%1 File").arg(suffix);
}

} // namespace iniview
