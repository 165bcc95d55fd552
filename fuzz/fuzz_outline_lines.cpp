// The outline conversion against a plain reference, and the placement of its result.
#include "Check.h"

#include "core/failures/EOutlineError.h"
#include "core/lines/TStringList.h"
#include "core/tree/OutlineTree.h"
#include "outline/BuildOutlineLines.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace iniview;

namespace {

bool IsBlank(char byte)
{
    return byte == ' ' || byte == '\t';
}

// Each line trimmed of spaces and tabs at both ends; empty results dropped.
std::vector<std::string> ReferenceTrimmed(const TStringList &lines)
{
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < lines.Count(); ++i) {
        const std::string line = lines.Strings(i);
        std::size_t first = 0;
        std::size_t last = line.size();
        while (first < last && IsBlank(line[first]))
            ++first;
        while (last > first && IsBlank(line[last - 1]))
            --last;
        if (last > first)
            kept.emplace_back(line.substr(first, last - first));
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char *>(data), size);
    if (input.empty())
        return 0;
    // The first byte says how many of the next bytes make the file name, which may hold any
    // byte, blanks and brackets included.
    const std::size_t nameLength = std::min<std::size_t>(std::uint8_t(input[0]) % 8, size - 1);
    const std::string name(input.substr(1, nameLength));
    input.remove_prefix(1 + nameLength);

    TStringList lines;
    lines.SetText(input);
    const std::vector<std::string> expected = ReferenceTrimmed(lines);
    lines.Insert(0, name);
    // Kept in parts, as a long list is, the same rule gives the same lines.
    TStringList inParts = lines;
    inParts.KeepTrimmed(
        1, [](const TStringList::Trim &trim) { return trim.bracketed ? 1 : 2; }, 2 + size % 5);
    BuildOutlineLines(lines);
    Require(inParts.Count() == lines.Count(), "kept in parts, as many lines");
    for (std::size_t i = 0; i < lines.Count(); ++i)
        Require(inParts.Strings(i) == lines.Strings(i), "kept in parts, the same lines");

    Require(lines.Count() == expected.size() + 1, "one outline line per non-blank line");
    Require(lines.Strings(0) == name, "line 0 is unchanged");
    for (std::size_t i = 1; i < lines.Count(); ++i) {
        const std::string line = lines.Strings(i);
        const std::string &text = expected[i - 1];
        const bool section = text.front() == '[' && text.back() == ']';
        const std::string prefix = section ? "\t" : "\t\t";
        Require(line == prefix + text, "each line is its trimmed text behind its prefix");
        // Implied by the above, but these are what the placement relies on.
        const std::string_view rest = std::string_view(line).substr(prefix.size());
        Require(!rest.empty() && !IsBlank(rest.front()) && !IsBlank(rest.back()),
            "a trimmed text is non-empty and has no blank at either end");
    }

    // With the file item on top every outline line is placed; only a file name with two or
    // more leading blanks is rejected, and then nothing is placed.
    const bool nameFits = name.size() < 2 || !IsBlank(name[0]) || !IsBlank(name[1]);
    OutlineTree tree;
    bool rejected = false;
    try {
        tree.Assign(lines);
    } catch (const EOutlineError &error) {
        Require(error.Message() == "File load error", "the rejection says File load error");
        rejected = true;
    }
    Require(rejected != nameFits, "the outline rejects exactly a name with two leading blanks");
    if (rejected) {
        Require(tree.ItemCount() == 0, "a rejected name leaves the outline empty");
        return 0;
    }
    Require(tree.ItemCount() == lines.Count(), "every outline line becomes an item");
    Require(tree.Level(0) == 1 && tree.End(0) == tree.ItemCount(), "the file item holds all");
    for (OutlineTree::Item item = 1; item < tree.ItemCount(); ++item) {
        const bool section = lines.Strings(item)[1] != '\t';
        const unsigned level = tree.Level(item);
        // Only the first line after the file item, when it is no section, sits at level 2.
        Require(level == (section || item == 1 ? 2u : 3u),
            "sections sit at level 2, entries at level 3 but a first one at level 2");
    }
    return 0;
}
