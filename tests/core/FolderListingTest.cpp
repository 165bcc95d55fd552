/*
 * Checks FolderListing against real folders made under /tmp. A helper class builds the files,
 * subfolders and links; a listing is then made from a path and a set of patterns, and its entries
 * are compared with the expected names. When the path cannot be listed, the entries have to be
 * empty and Error() has to give the errno value, which is 0 after a success.
 */
#include "FolderListing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh folder holding `files` (empty files) and `folders`, removed again at the end.
class Folder
{
public:
    Folder()
    {
        // mkdtemp overwrites the X's with a unique suffix, so the name has to be a writable array.
        char name[] = "/tmp/listing-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~Folder() { fs::remove_all(path_); }

    std::string Add(const std::string &file)
    {
        // The file gets one byte, and the temporary stream closes at the end of this statement, so
        // the file is complete before its path is returned.
        std::ofstream(path_ / file).put('x');
        return (path_ / file).string();
    }
    void AddFolder(const std::string &folder) { fs::create_directory(path_ / folder); }
    void Link(const std::string &target, const std::string &link)
    {
        // The target need not exist, which lets a test make a dangling link.
        fs::create_symlink(path_ / target, path_ / link);
    }
    std::string Path() const { return path_.string(); }

private:
    fs::path path_;
};

// "name/" for a folder, "name" for a file, in listed order.
std::vector<std::string> listed(const FolderListing &listing)
{
    std::vector<std::string> names;
    for (const FolderListing::Entry &entry : listing.Entries())
        names.push_back(entry.name + (entry.folder ? "/" : ""));
    return names;
}

TEST(FolderListing, ListsFoldersThenMatchingFilesInNameOrder)
{
    Folder folder;
    // Ignoring case gives the order A.ini, b.ini, BOOT.INI, where plain byte order would put
    // BOOT.INI before b.ini. c.ini.bak fails "*.ini" because a pattern has to match the whole
    // name.
    for (const char *file :
        { "b.ini", "A.ini", "BOOT.INI", "notes.txt", ".hidden.ini", "c.ini.bak", "win.ini" })
        folder.Add(file);
    for (const char *sub : { "zeta", "Alpha", ".git", "conf.ini" })
        folder.AddFolder(sub);
    // A link to a folder is expected among the folders, which no pattern filters; a link whose
    // target is missing counts as a file and has to match.
    folder.Link("zeta", "to-zeta");
    folder.Link("gone.ini", "dangling.ini");

    const struct
    {
        const char *name;
        std::vector<std::string> patterns;
        std::vector<std::string> expected;
    } cases[] = {
        { "one pattern, any case of the name", { "*.ini" },
            { "Alpha/", "conf.ini/", "to-zeta/", "zeta/", "A.ini", "b.ini", "BOOT.INI",
                "dangling.ini", "win.ini" } },
        { "no pattern lists every file", {},
            { "Alpha/", "conf.ini/", "to-zeta/", "zeta/", "A.ini", "b.ini", "BOOT.INI", "c.ini.bak",
                "dangling.ini", "notes.txt", "win.ini" } },
        { "either of two patterns", { "*.txt", "w?n.*" },
            { "Alpha/", "conf.ini/", "to-zeta/", "zeta/", "notes.txt", "win.ini" } },
        { "a pattern that matches nothing still lists the folders", { "*.cfg" },
            { "Alpha/", "conf.ini/", "to-zeta/", "zeta/" } },
        { "a star does not reach hidden names", { "*" },
            { "Alpha/", "conf.ini/", "to-zeta/", "zeta/", "A.ini", "b.ini", "BOOT.INI", "c.ini.bak",
                "dangling.ini", "notes.txt", "win.ini" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FolderListing listing(folder.Path(), c.patterns);
        EXPECT_EQ(listed(listing), c.expected);
        EXPECT_EQ(listing.Error(), 0);
    }
}

TEST(FolderListing, AFolderThatCannotBeReadListsNothingAndTellsWhy)
{
    Folder folder;
    const std::string file = folder.Add("plain.ini");
    const struct
    {
        const char *name;
        std::string path;
        int error;
    } cases[] = {
        { "missing", folder.Path() + "/missing", ENOENT },
        { "a file", file, ENOTDIR },
        { "empty path", "", ENOENT },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FolderListing listing(c.path, { "*.ini" });
        EXPECT_TRUE(listing.Entries().empty());
        EXPECT_EQ(listing.Error(), c.error);
    }
}

TEST(FolderListing, NamesAreKeptAsTheirBytes)
{
    Folder folder;
    const std::string cp1251 = "\xcd\xe0\xf1\xf2\xf0\xee\xe9\xea\xe8.ini"; // not UTF-8
    folder.Add(cp1251);
    // The pattern differs in case from the name, so case has to be ignored even when the name is
    // not valid UTF-8.
    const FolderListing listing(folder.Path(), { "*.INI" });
    ASSERT_EQ(listing.Entries().size(), 1u);
    EXPECT_EQ(listing.Entries()[0].name, cp1251);
}

} // namespace
