#pragma once

#include <string>
#include <utility>
#include <vector>

// What an open-file dialog lists of one folder: its subfolders, then its files whose names
// match one of a set of wildcard patterns, each group in name order. Names are the bytes the
// file system holds; hidden entries (a leading ".") are left out.
class FolderListing
{
public:
    struct Entry
    {
        std::string name;
        bool folder = false;
    };

    // Reads `folder` now. A pattern is matched as the shell does ("*", "?", "[...]"), without
    // regard to ASCII case, so "*.ini" lists "BOOT.INI"; no patterns list every file. A link
    // counts as what it points to, a dangling one as a file. Never raises: a folder that
    // cannot be read lists nothing, and Error() gives its errno.
    FolderListing(const std::string &folder, const std::vector<std::string> &patterns);

    const std::vector<Entry> &Entries() const { return entries_; }
    // Hands the entries over, leaving none.
    std::vector<Entry> TakeEntries() { return std::move(entries_); }
    int Error() const { return error_; }

    // Whether `name` matches one of `patterns` (every name when there are none).
    static bool Matches(const std::string &name, const std::vector<std::string> &patterns);

private:
    std::vector<Entry> entries_;
    int error_ = 0;
};
