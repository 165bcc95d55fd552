#pragma once

#include <QString>

#include <string_view>

namespace iniview {

// Whether the text shown for some bytes (DisplayText) contains a given text, ignoring case as
// Qt folds it (Latin, Cyrillic and the rest of Unicode alike). Safe to use on several threads
// at once.
class TextMatcher
{
public:
    explicit TextMatcher(const QString &text)
        : text_(text)
    { }

    const QString &Text() const { return text_; }
    // Whether DisplayText(bytes) contains Text(); an empty Text() is in every text.
    bool Matches(std::string_view bytes) const;
    // Where Text() first occurs in `shown`, or -1.
    qsizetype IndexIn(const QString &shown) const
    {
        return shown.indexOf(text_, 0, Qt::CaseInsensitive);
    }

private:
    QString text_;
};

} // namespace iniview
