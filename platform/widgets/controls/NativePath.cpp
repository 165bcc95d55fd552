/*
 * Turns a decoded path back into file system bytes, component by component from the left. The
 * bytes found so far name the folder in which the next doubtful component is looked up, so an
 * undecodable folder name is resolved before its contents are read.
 */
#include "widgets/controls/NativePath.h"

#include "core/failures/EFOpenError.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <dirent.h>
#include <vector>

namespace iniview {

namespace {

// The entries of `folder` whose names decode to `name`: none, one, or more when their bytes
// differ only where they are not UTF-8. Stops at the second.
std::vector<std::string> entriesNamed(const std::string &folder, const QString &name)
{
    std::vector<std::string> found;
    DIR *entries = opendir(folder.empty() ? "/" : folder.c_str());
    if (!entries)
        return found;
    while (const dirent *entry = readdir(entries)) {
        // Decoding loses information: "a" followed by byte E8 and "a" followed by byte E9 both
        // become "a" and U+FFFD, so both match.
        if (QFile::decodeName(entry->d_name) == name) {
            found.emplace_back(entry->d_name);
            if (found.size() > 1)
                break;
        }
    }
    closedir(entries);
    return found;
}

} // namespace

std::string NativePath(const QString &path)
{
    // Without U+FFFD nothing was lost in decoding, and no folder has to be read.
    if (!path.contains(QChar::ReplacementCharacter))
        return QFile::encodeName(path).toStdString();
    const QStringList components = path.split(u'/');
    std::string native;
    for (qsizetype i = 0; i < components.size(); ++i) {
        if (i > 0)
            native += '/';
        const QString &component = components[i];
        std::string bytes = QFile::encodeName(component).toStdString();
        if (component.contains(QChar::ReplacementCharacter)) {
            const std::vector<std::string> found
                = entriesNamed(native.empty() && i > 0 ? "/" : native, component);
            if (found.size() > 1)
                throw EFOpenError::ForPath(QFile::encodeName(path).toStdString(), EILSEQ);
            // With no match, or a folder that cannot be opened, the ordinarily encoded bytes stay.
            if (found.size() == 1)
                bytes = found.front();
        }
        native += bytes;
    }
    return native;
}

} // namespace iniview
