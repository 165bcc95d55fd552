#include "widgets/controls/DetailColumns.h"

#include <QAbstractFileIconProvider>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace iniview {

namespace {

// The model's columns: name, size, type, date modified.
enum Column { name, size, type, date, columns };

// The widest of `texts` at the view's font.
int widest(const QWidget &view, const QStringList &texts)
{
    const QFontMetrics metrics(view.font());
    int width = 0;
    for (const QString &text : texts)
        width = std::max(width, metrics.horizontalAdvance(text));
    return width;
}

// Sizes as the dialog's model shows them, the widest number of each unit.
QStringList sizeTexts()
{
    const QLocale locale = QLocale::system();
    QStringList texts { locale.formattedDataSize(1023) };
    for (int unit = 1; unit <= 6; ++unit) {
        for (const double value : { 999.99, 1023.99 })
            texts << locale.formattedDataSize(qint64(value * std::pow(1024.0, unit)));
    }
    return texts;
}

// Dates as the dialog's model shows them: two-digit days and hours, every month's name.
QStringList dateTexts()
{
    const QLocale locale = QLocale::system();
    QStringList texts;
    for (int month = 1; month <= 12; ++month)
        texts << locale.toString(
            QDateTime(QDate(2088, month, 28), QTime(20, 58, 58)), QLocale::ShortFormat);
    return texts;
}

// The types of a folder and of the files the dialog's filters list, as its icon provider
// tells them from the name.
QStringList typeTexts(const QFileDialog &dialog)
{
    const QAbstractFileIconProvider *icons = dialog.iconProvider();
    if (!icons)
        return {};
    QStringList texts { icons->type(QFileInfo(QDir::rootPath())) };
    static const QRegularExpression patterns(QStringLiteral("\\(([^()]*)\\)$"));
    for (const QString &filter : dialog.nameFilters()) {
        const QRegularExpressionMatch match = patterns.match(filter);
        const QString list = match.hasMatch() ? match.captured(1) : filter;
        for (QString pattern : list.split(u' ', Qt::SkipEmptyParts)) {
            pattern.replace(u'*', u'a').replace(u'?', u'a');
            texts << icons->type(QFileInfo(QDir::root(), pattern));
        }
    }
    return texts;
}

} // namespace

DetailColumns::DetailColumns(QFileDialog &dialog)
    : QObject(&dialog)
    , dialog_(dialog)
{
    dialog.installEventFilter(this);
}

void DetailColumns::FitOnFirstShow(QFileDialog &dialog)
{
    new DetailColumns(dialog);
}

bool DetailColumns::eventFilter(QObject *watched, QEvent *event)
{
    // By its Show event the dialog and its views are laid out at the size it is shown with,
    // and its window is not mapped yet: a new size is its first.
    if (watched == &dialog_ && event->type() == QEvent::Show) {
        dialog_.removeEventFilter(this);
        fit();
        deleteLater();
    }
    return QObject::eventFilter(watched, event);
}

void DetailColumns::fit()
{
    // Qt's widget dialog offers no public access to its detail view; it is found by Qt's name.
    auto *view = dialog_.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view || !view->model() || view->model()->columnCount(view->rootIndex()) < columns)
        return;
    QHeaderView &header = *view->header();
    // The room an item view's delegate leaves around a text, on both sides.
    const int margin
        = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 2;
    const int needed[columns] = {
        header.sectionSize(name),
        widest(*view, sizeTexts()) + margin,
        widest(*view, typeTexts(dialog_)) + margin,
        widest(*view, dateTexts()) + margin,
    };
    for (int column = name; column < columns; ++column) {
        const int width = std::max(needed[column], header.sectionSizeHint(column));
        if (width > header.sectionSize(column))
            header.resizeSection(column, width);
    }
    const int total = header.length();
    const int room = view->viewport()->width();
    if (total > room)
        dialog_.resize(dialog_.width() + total - room, dialog_.height());
}

} // namespace iniview
