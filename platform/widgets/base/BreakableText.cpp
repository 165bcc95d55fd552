/*
 * Inserts invisible break chances in two passes: first after slashes inside words, then inside the
 * parts that are still too wide. The second pass treats the first one's marks as separators, so
 * each folder of a path is measured by itself.
 */
#include "widgets/base/BreakableText.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>

namespace iniview {

namespace {

bool endsPart(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == LineBreakChance;
}

// A part too wide for a line may break after any character (never inside one made of several
// code points).
QString breakAnywhere(const QString &part)
{
    QString out;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, part);
    qsizetype from = 0;
    // The finder returns -1 past the last boundary, which ends the loop.
    for (qsizetype to = graphemes.toNextBoundary(); to > 0; to = graphemes.toNextBoundary()) {
        if (!out.isEmpty())
            out += LineBreakChance;
        out += QStringView(part).mid(from, to - from);
        from = to;
    }
    return out;
}

} // namespace

QString BreakableText(const QString &text, const QFontMetrics &metrics, int width)
{
    QString atSlashes;
    atSlashes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        atSlashes += text[i];
        // A slash before a space or at the end needs no mark: "a/b/ c" gets one only after the
        // first slash.
        if (text[i] == u'/' && i + 1 < text.size() && !endsPart(text[i + 1]))
            atSlashes += LineBreakChance;
    }

    QString out;
    out.reserve(atSlashes.size());
    qsizetype start = 0;
    while (start < atSlashes.size()) {
        qsizetype end = start;
        while (end < atSlashes.size() && !endsPart(atSlashes[end]))
            ++end;
        const QString part = atSlashes.mid(start, end - start);
        out += metrics.horizontalAdvance(part) > width ? breakAnywhere(part) : part;
        // The separator is copied unmeasured; the last part may have none.
        if (end < atSlashes.size())
            out += atSlashes[end];
        start = end + 1;
    }
    return out;
}

} // namespace iniview
