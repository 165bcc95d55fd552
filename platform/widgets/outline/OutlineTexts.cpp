#include "widgets/outline/OutlineTexts.h"

#include "widgets/outline/Bindings.h"

#include <QLocale>

namespace iniview {

namespace {

// Goes through qulonglong because QLocale::toString has overloads for particular integer types,
// and std::size_t may be a different one.
QString grouped(std::size_t count)
{
    // The interface is Russian whatever the system's locale, so its numbers are too.
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    return russian.toString(static_cast<qulonglong>(count));
}

} // namespace

QString OutlineTexts::Copy()
{
    return QStringLiteral("Копировать");
}

QString OutlineTexts::CopyPath()
{
    return QStringLiteral("Копировать путь");
}

QString OutlineTexts::ExpandAll()
{
    return QStringLiteral("Развернуть всё");
}

QString OutlineTexts::CollapseAll()
{
    return QStringLiteral("Свернуть всё");
}

QString OutlineTexts::Find()
{
    return QStringLiteral("Найти…");
}

QString OutlineTexts::FindNext()
{
    return QStringLiteral("Найти далее");
}

QString OutlineTexts::FindPrevious()
{
    return QStringLiteral("Найти ранее");
}

QString OutlineTexts::Open()
{
    return QStringLiteral("Открыть…");
}

QString OutlineTexts::Reload()
{
    return QStringLiteral("Обновить");
}

QString OutlineTexts::ChangedOnDisk()
{
    return QStringLiteral("Файл изменён на диске: %1 обновит").arg(KeyName(Command::reload));
}

QString OutlineTexts::RemovedFromDisk()
{
    return QStringLiteral("Файл удалён с диска");
}

QString OutlineTexts::FindCaption()
{
    return QStringLiteral("Найти:");
}

QString OutlineTexts::FindName()
{
    return QStringLiteral("Найти");
}

// Both numbers go into one arg call, which fills %1 and %2 in a single pass.
QString OutlineTexts::MatchOf(std::size_t number, std::size_t total)
{
    return QStringLiteral("%1 из %2").arg(grouped(number), grouped(total));
}

QString OutlineTexts::MatchCount(std::size_t total)
{
    return QStringLiteral("всего %1").arg(grouped(total));
}

QString OutlineTexts::FromTheStart()
{
    return QStringLiteral("с начала");
}

QString OutlineTexts::FromTheEnd()
{
    return QStringLiteral("с конца");
}

QString OutlineTexts::NotFound()
{
    return QStringLiteral("Не найдено");
}

// An empty note adds no comma: "" and "с начала" give "с начала", and two empty notes give an
// empty string.
QString OutlineTexts::BothNotes(const QString &first, const QString &second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + QStringLiteral(", ") + second;
}

QString OutlineTexts::OutlineName()
{
    return QStringLiteral("Структура файла");
}

// The level is put in as a plain number, without the grouping that match counts get.
QString OutlineTexts::ItemLevel(unsigned level)
{
    return QStringLiteral("уровень %1").arg(level);
}

QString OutlineTexts::ExpandItem()
{
    return QStringLiteral("Развернуть");
}

QString OutlineTexts::CollapseItem()
{
    return QStringLiteral("Свернуть");
}

QString OutlineTexts::ToggleItem()
{
    return QStringLiteral("Развернуть или свернуть элемент");
}

} // namespace iniview
