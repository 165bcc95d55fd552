/*
 * Reads a folder once, in the constructor, keeping subfolders and the files that Matches accepts,
 * then sorts them. The entries and the errno stay in the object for its accessors.
 */
#include "FolderListing.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

bool isFolder(int folderFd, const dirent &entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    // Only links and file systems that do not give the type cost a stat.
    struct stat status
    { };
    // Flags of 0 follow links; a dangling one fails here and so counts as a file.
    return fstatat(folderFd, entry.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

FolderListing::FolderListing(const std::string &folder, const std::vector<std::string> &patterns)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir) {
        error_ = errno;
        return;
    }
    const int fd = dirfd(dir);
    errno = 0;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const bool folderEntry = isFolder(fd, *entry);
        if (folderEntry || Matches(entry->d_name, patterns))
            entries_.push_back({ entry->d_name, folderEntry });
        // readdir returns null both at the end and on failure; only errno tells them apart, and
        // isFolder may have set it.
        errno = 0;
    }
    // Saved before closedir, which can overwrite errno.
    error_ = errno;
    closedir(dir);

    std::sort(entries_.begin(), entries_.end(), [](const Entry &a, const Entry &b) {
        if (a.folder != b.folder)
            return a.folder;
        const int folded = strcasecmp(a.name.c_str(), b.name.c_str());
        // Names differing only in case, such as "A.ini" and "a.ini", fall back to byte order,
        // which keeps the result independent of readdir's order.
        return folded != 0 ? folded < 0 : a.name < b.name;
    });
}

bool FolderListing::Matches(const std::string &name, const std::vector<std::string> &patterns)
{
    if (patterns.empty())
        return true;
    return std::any_of(patterns.begin(), patterns.end(), [&name](const std::string &pattern) {
        return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
    });
}
