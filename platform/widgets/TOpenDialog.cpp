/*
 * Turns string properties into OpenFileDialog settings, runs that dialog modally and keeps the
 * accepted name. Execute reads the properties afresh on each call, and the resulting name is the
 * starting point of the next call.
 */
#include "TOpenDialog.h"

#include "OpenFileDialog.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// "desc|*.a;*.b|desc2|*.c" as file types shown as "desc (*.a *.b)".
std::vector<OpenFileDialog::FileType> fileTypes(const QString &filter)
{
    std::vector<OpenFileDialog::FileType> types;
    const QStringList parts = filter.split(u'|');
    // Description and patterns are taken in pairs, so a description left over at the end is
    // dropped: "a|*.x|b" gives one type.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        types.push_back({ QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' ')), patterns });
    }
    return types;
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
    OpenFileDialog::Settings settings;
    settings.title = title_;
    settings.types = fileTypes(filter_);
    // FilterIndex 3 becomes index 2; zero and negative values count as 1 and give index 0.
    settings.typeIndex = std::max(filterIndex_, 1) - 1;
    QString extension = defaultExt_;
    if (extension.startsWith(u'.'))
        extension.remove(0, 1);
    if (!extension.contains(u'*') && !extension.contains(u'?'))
        settings.defaultSuffix = extension;
    settings.fileMustExist = hasOption("ofFileMustExist");
    settings.pathMustExist = hasOption("ofPathMustExist");
    settings.sizable = hasOption("ofEnableSizing");
    settings.folder = initialDir_;
    if (!fileName_.isEmpty()) {
        const QFileInfo current(fileName_);
        // The folder of the current name replaces InitialDir only if it exists; the bare name is
        // proposed either way.
        if (current.absoluteDir().exists())
            settings.folder = current.absolutePath();
        settings.fileName = current.fileName();
    }

    OpenFileDialog dialog(window(), settings);
    // Cancelling or an empty choice leaves the previous FileName untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenFile().isEmpty())
        return false;
    fileName_ = dialog.ChosenFile();
    return true;
}
