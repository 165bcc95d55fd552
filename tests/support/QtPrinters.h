/*
 * Gives GoogleTest readable forms of Qt values through PrintTo overloads, which it finds by
 * argument-dependent lookup in the namespace of the Qt types.
 */
#pragma once

#include <QDebug>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

// Readable QString, QStringList and QVariant values in GoogleTest's failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &texts, std::ostream *out)
{
    *out << '{';
    // An empty list comes out as { }, with no quotes.
    for (qsizetype i = 0; i < texts.size(); ++i)
        *out << (i ? ", \"" : " \"") << texts[i].toStdString() << '"';
    *out << " }";
}

inline void PrintTo(const QVariant &value, std::ostream *out)
{
    QString text;
    QDebug(&text).nospace() << value;
    *out << text.toStdString();
}
