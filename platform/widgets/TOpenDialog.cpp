#include "TOpenDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace {

// "desc|*.a;*.b|desc2|*.c" as Qt's name filters "desc (*.a *.b)".
QStringList nameFilters(const QString &filter)
{
    QStringList filters;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return filters;
}

} // namespace

TOpenDialog::TOpenDialog(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    QWidget::setVisible(false);
}

void TOpenDialog::setVisible(bool)
{
    // A non-visual component: it has a place on the design surface and none on screen.
    QWidget::setVisible(false);
}

bool TOpenDialog::hasOption(const char *option) const
{
    for (const QString &set : options_.split(u',')) {
        if (set.trimmed() == QLatin1String(option))
            return true;
    }
    return false;
}

bool TOpenDialog::Execute()
{
    // Qt's file dialog keeps its history and view state in the user's settings; point those
    // settings at a place that can never be written, as the viewer writes nothing.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));

    QFileDialog dialog(window(), title_);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(
        hasOption("ofFileMustExist") ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setSizeGripEnabled(hasOption("ofEnableSizing"));
    const QStringList filters = nameFilters(filter_);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(std::max(filterIndex_, 1) - 1, filters.first()));
    }
    QString extension = defaultExt_;
    if (extension.startsWith(u'.'))
        extension.remove(0, 1);
    if (!extension.contains(u'*') && !extension.contains(u'?'))
        dialog.setDefaultSuffix(extension);

    if (!fileName_.isEmpty()) {
        const QFileInfo current(fileName_);
        if (current.absoluteDir().exists())
            dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.fileName());
    } else if (!initialDir_.isEmpty() && QFileInfo(initialDir_).isDir()) {
        dialog.setDirectory(initialDir_);
    }

    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    fileName_ = chosen.first();
    return true;
}
