/*
 * Turns a decoded path back into file-system bytes. A path without U+FFFD is encoded whole;
 * otherwise the result grows one component at a time, and the bytes found so far name the folder
 * searched for the next.
 */
#include "NativePath.h"

#include <QFile>
#include <QStringList>

#include <dirent.h>

namespace {

// The entry of `folder` whose name decodes to `name`, or "" when there is none.
std::string entryNamed(const std::string &folder, const QString &name)
{
    DIR *entries = opendir(folder.empty() ? "/" : folder.c_str());
    if (!entries)
        return {};
    std::string found;
    while (const dirent *entry = readdir(entries)) {
        if (QFile::decodeName(entry->d_name) == name) {
            found = entry->d_name;
            break;
        }
    }
    closedir(entries);
    return found;
}

} // namespace

std::string NativePath(const QString &path)
{
    if (!path.contains(QChar::ReplacementCharacter))
        return QFile::encodeName(path).toStdString();
    const QStringList components = path.split(u'/');
    std::string native;
    for (qsizetype i = 0; i < components.size(); ++i) {
        if (i > 0)
            native += '/';
        const QString &component = components[i];
        std::string bytes;
        if (component.contains(QChar::ReplacementCharacter))
            bytes = entryNamed(native.empty() && i > 0 ? "/" : native, component);
        // Also reached when the folder cannot be read or holds no match. An empty component stays
        // empty, so leading and doubled slashes survive.
        if (bytes.empty())
            bytes = QFile::encodeName(component).toStdString();
        native += bytes;
    }
    return native;
}
