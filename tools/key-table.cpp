// Prints the viewer's key table, made from its binding table, as the README's section "Keys"
// holds it; with --check README, or --check-manual PAGE for the manual page built from the
// README, says whether that file holds the table as printed, and ends with status 1 when not.

#include "widgets/outline/Bindings.h"

#include <QFile>
#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

using iniview::Binding;
using iniview::Scope;

namespace {

// A key as the README writes it: Qt's portable text with the keys' full names.
QString keyText(const QKeySequence &key)
{
    QString text = key.toString(QKeySequence::PortableText);
    const qsizetype split = text.endsWith(QLatin1String("++")) || text == QLatin1String("+")
        ? text.size() - 1
        : text.lastIndexOf(QLatin1Char('+')) + 1;
    QString name = text.mid(split);
    static const std::pair<const char *, const char *> names[]
        = { { "PgUp", "Page Up" }, { "PgDown", "Page Down" }, { "Return", "Enter" },
              { "Esc", "Escape" }, { "Ins", "Insert" } };
    for (const auto &[shortName, fullName] : names) {
        if (name == QLatin1String(shortName))
            name = QLatin1String(fullName);
    }
    return text.left(split) + name;
}

// The rows as the README's table has them: the keys, and what they do.
QList<QStringList> rows()
{
    QList<QStringList> rows;
    for (const Binding &binding : iniview::Bindings()) {
        QStringList keys;
        for (const QKeySequence &key : binding.keys) {
            const QString text = QLatin1Char('`') + keyText(key) + QLatin1Char('`');
            if (!keys.contains(text))
                keys.append(text);
        }
        if (*binding.otherInput)
            keys.append(QString::fromUtf8(binding.otherInput));
        QString cell = keys.join(QLatin1String(", "));
        if (binding.scope == Scope::findField)
            cell += QLatin1String(" (in the find field)");
        else if (binding.scope == Scope::window)
            cell += QLatin1String(" (anywhere in the window)");
        rows.append({ cell, QString::fromUtf8(binding.does) });
    }
    return rows;
}

QString readmeTable()
{
    QString table = QStringLiteral("| Keys | What they do |\n|---|---|\n");
    for (const QStringList &row : rows())
        table += QStringLiteral("| %1 | %2 |\n").arg(row[0], row[1]);
    return table;
}

// As the manual page's build turns each row of the README's table into a tagged paragraph.
QString manualKeys()
{
    auto roff = [](QString text) {
        text.replace(QLatin1Char('\\'), QLatin1String("\\e"));
        text.remove(QLatin1Char('`'));
        text.replace(QLatin1Char('-'), QLatin1String("\\-"));
        return text;
    };
    QString keys;
    for (const QStringList &row : rows())
        keys += QStringLiteral(".TP\n\\fB%1\\fR\n%2.\n").arg(roff(row[0]), roff(row[1]));
    return keys;
}

int check(const char *path, const QString &expected)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "key-table: cannot read %s\n", path);
        return 1;
    }
    const QString text = QString::fromUtf8(file.readAll());
    if (text.contains(expected))
        return 0;
    std::fprintf(stderr,
        "key-table: %s does not hold the key table of the bindings; it should hold:\n%s", path,
        expected.toUtf8().constData());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QLatin1String(argv[1]) == QLatin1String("--check"))
        return check(argv[2], readmeTable());
    if (argc == 3 && QLatin1String(argv[1]) == QLatin1String("--check-manual"))
        return check(argv[2], QStringLiteral("In the outline:\n") + manualKeys() + "\n.SH ");
    if (argc != 1) {
        std::fprintf(stderr, "usage: key-table [--check README.md | --check-manual iniview.1]\n");
        return 2;
    }
    const QByteArray table = readmeTable().toUtf8();
    std::fwrite(table.constData(), 1, static_cast<std::size_t>(table.size()), stdout);
    return 0;
}
