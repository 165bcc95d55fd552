// outline-dump PATH [--summary]
// Runs the viewer's load, convert and place steps on PATH (LoadOutlineLines, then the tree's
// Assign) and prints the outline's items in document order, one a line: the level, a tab, and
// the item's text with "\" and every byte outside 0x20-0x7E written as \xHH. --summary
// prints "level<TAB>count" per level instead.
// A failure, a failed write included, prints its message to standard error and exits with
// status 1.

#include "core/failures/Exception.h"
#include "core/lines/ReadOnlyFile.h"
#include "core/lines/TStringList.h"
#include "core/tree/OutlineTree.h"
#include "outline/LoadOutlineLines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <string_view>

using namespace iniview;

namespace {

// The golden files are written through this tool, so output that did not reach its file must
// not pass for a dump.
void writeOut(const std::string &text)
{
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        throw Exception(std::string("Cannot write the output. ") + std::strerror(errno));
}

void finishOutput()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw Exception(std::string("Cannot write the output. ") + std::strerror(errno));
}

void printEscaped(std::string_view text, std::string &out)
{
    static const char hex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7e && byte != '\\') {
            out.push_back(c);
        } else {
            out += "\\x";
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 15]);
        }
    }
}

int run(const std::string &path, bool summary)
{
    TStringList lines;
    LoadOutlineLines(lines, path);
    OutlineTree tree;
    tree.Assign(lines);

    if (summary) {
        std::map<unsigned, std::size_t> perLevel;
        for (OutlineTree::Item item = 0; item < tree.ItemCount(); ++item)
            ++perLevel[tree.Level(item)];
        std::string out;
        for (const auto &[level, count] : perLevel)
            out += std::to_string(level) + '\t' + std::to_string(count) + '\n';
        writeOut(out);
        finishOutput();
        return 0;
    }
    std::string out;
    for (OutlineTree::Item item = 0; item < tree.ItemCount(); ++item) {
        out += std::to_string(tree.Level(item));
        out.push_back('\t');
        printEscaped(tree.Text(item), out);
        out.push_back('\n');
        if (out.size() > (1 << 16)) {
            writeOut(out);
            out.clear();
        }
    }
    writeOut(out);
    finishOutput();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    PrepareProcess();
    std::string path;
    bool summary = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--summary")
            summary = true;
        else
            path = arg;
    }
    if (path.empty()) {
        std::fputs("usage: outline-dump PATH [--summary]\n", stderr);
        return 2;
    }
    try {
        return run(path, summary);
    } catch (const Exception &failure) {
        std::fprintf(stderr, "%s\n", failure.Message().c_str());
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
    }
    return 1;
}
