#pragma once

#include "core/tree/OutlineTree.h"
#include "core/tree/OutlineTreeObserver.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace iniview {

// What was typed to go to a row (type-ahead), and whether an item of an OutlineTree starts
// with it as shown, ignoring case (StartsWithIgnoringCase). Only a text whose first bytes are
// not all ASCII can read differently in the two encodings a text may be shown in: such a text
// is read whole once to tell which is its own, and the answer kept for its item (a byte an
// item, for as long as the tree keeps its items; it observes the tree for that).
class TypedPrefix : OutlineTreeObserver
{
public:
    // Typing into the rows of `tree`, which must outlive this.
    explicit TypedPrefix(const OutlineTree &tree);
    ~TypedPrefix() override;
    TypedPrefix(const TypedPrefix &) = delete;
    TypedPrefix &operator=(const TypedPrefix &) = delete;

    // Adds `typed` to the text typed so far, or starts a new text with it when `fresh` (after
    // a pause, say). Returns whether the text is new.
    bool Type(const QString &typed, bool fresh);
    // Forgets the text typed.
    void Forget() { typed_.clear(); }
    const QString &Typed() const { return typed_; }

    // Whether `item`'s text as shown starts with the text typed.
    bool Starts(OutlineTree::Item item);

private:
    enum : std::uint8_t { unknown, utf8, notUtf8 };

    void TreeReset() override;
    void RowsHiding(std::size_t, std::size_t) override { }
    void RowsShown(std::size_t, std::size_t) override { }
    void ExpandedChanged(std::uint32_t) override { }

    const OutlineTree &tree_;
    QString typed_;
    std::vector<std::uint8_t> encodings_; // per item, once one was needed
};

} // namespace iniview
