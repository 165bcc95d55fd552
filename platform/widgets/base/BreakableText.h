#pragma once

#include <QString>

class QFontMetrics;

namespace iniview {

// The zero-width space: a place where a line may break, drawn as nothing.
inline constexpr char16_t LineBreakChance = u'\u200B';

// `text` with places where a line may break where Qt's wrapping at spaces finds none: after
// every "/" that stands inside a word, so that a long path wraps at its folders; and, in a part
// between such places that is wider than `width` in `metrics`, after each of its characters.
// Removing every LineBreakChance gives `text` back.
QString BreakableText(const QString &text, const QFontMetrics &metrics, int width);

} // namespace iniview
