#include "widgets/controls/TOpenDialog.h"

#include "widgets/controls/DetailColumns.h"
#include "widgets/controls/NameCompletion.h"
#include "widgets/controls/TypedName.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

bool aheadOfClicks = true;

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

// QFileDialog reads its last state (folder, history, view) from the Qt settings when it is
// made and writes it back when it is destroyed. The viewer reads no configuration and writes
// nothing, so those settings go to a folder that can never be made: /dev/null is no folder.
// Nothing else in the viewer uses QSettings.
void keepSettingsAway()
{
    static const bool done = [] {
        for (const QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat }) {
            for (const QSettings::Scope scope : { QSettings::UserScope, QSettings::SystemScope })
                QSettings::setPath(format, scope, QStringLiteral("/dev/null"));
        }
        return true;
    }();
    (void)done;
}

} // namespace

TOpenDialog::TOpenDialog(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    QWidget::setVisible(false);
    // The window's showing leads to its first paint, after which the dialog is built.
    if (aheadOfClicks && window() != this)
        window()->installEventFilter(this);
}

TOpenDialog::~TOpenDialog()
{
    delete dialog_.data();
}

void TOpenDialog::SetBuildAhead(bool ahead)
{
    aheadOfClicks = ahead;
}

void TOpenDialog::setVisible(bool)
{
    // A non-visual component: it has a place on the design surface and none on screen.
    QWidget::setVisible(false);
}

bool TOpenDialog::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *handle = window()->windowHandle();
    if (watched == window() && event->type() == QEvent::Show && handle) {
        watched->removeEventFilter(this);
        handle->installEventFilter(this);
    } else if (watched == handle && event->type() == QEvent::Expose && handle->isExposed()) {
        watched->removeEventFilter(this);
        // The exposure paints the window; the timer runs once that paint is on screen and the
        // events waiting then are handled.
        QTimer::singleShot(0, this, &TOpenDialog::buildAhead);
    }
    return QWidget::eventFilter(watched, event);
}

bool TOpenDialog::hasOption(const char *option) const
{
    for (const QString &set : options_.split(u',')) {
        if (set.trimmed() == QLatin1String(option))
            return true;
    }
    return false;
}

QFileDialog &TOpenDialog::prepare()
{
    if (dialog_)
        return *dialog_;
    keepSettingsAway();
    dialog_ = new QFileDialog(window());
    // An offscreen platform has no desktop whose own dialog could come up.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        dialog_->setOption(QFileDialog::DontUseNativeDialog);
    dialog_->setAcceptMode(QFileDialog::AcceptOpen);
    // The type box reads as the stored descriptions do; and the viewer writes nothing, so the
    // dialog makes, renames and deletes no files either.
    dialog_->setOption(QFileDialog::HideNameFilterDetails);
    dialog_->setOption(QFileDialog::ReadOnly);
    // Drawing the list opens no file: some block for good when read.
    dialog_->setIconProvider(&icons_);
    iniview::DetailColumns::FitOnFirstShow(*dialog_);
    iniview::CompleteOnlyWhatIsTyped(*dialog_);
    iniview::AcceptWhatIsTyped(*dialog_);
    configure();
    return *dialog_;
}

void TOpenDialog::buildAhead()
{
    if (dialog_)
        return; // a click came first and built it
    prepare();
    // Qt's widget dialog is painted once off screen, so that the fonts, the style's pictures
    // and the places' icons are loaded before the click. Where the desktop's own dialog is
    // used, Qt makes no widgets (its layout is absent): that dialog is drawn by the desktop
    // when it is shown, and cannot be made ahead from here.
    if (dialog_->layout())
        (void)dialog_->grab();
}

void TOpenDialog::configure()
{
    QFileDialog &dialog = *dialog_;
    // Each setting is given only when it differs: the dialog lists its folder anew for a file
    // mode or type, and keeps a little of every listing.
    // Without a must-exist option a typed name of a missing file is accepted; the load then
    // reports it.
    const QFileDialog::FileMode mode
        = hasOption("ofFileMustExist") ? QFileDialog::ExistingFile : QFileDialog::AnyFile;
    if (dialog.fileMode() != mode)
        dialog.setFileMode(mode);
    dialog.setSizeGripEnabled(hasOption("ofEnableSizing"));
    if (!title_.isEmpty())
        dialog.setWindowTitle(title_);
    const QStringList filters = nameFilters(filter_);
    if (!filters.isEmpty() && filters != dialog.nameFilters())
        dialog.setNameFilters(filters);
    const bool wildcards = defaultExt_.contains(u'*') || defaultExt_.contains(u'?');
    dialog.setDefaultSuffix(wildcards ? QString() : defaultExt_);

    const QFileInfo current(fileName_);
    const bool named = !fileName_.isEmpty();
    QString folder = QDir::currentPath();
    if (named && current.absoluteDir().exists())
        folder = current.absolutePath();
    else if (!initialDir_.isEmpty() && QFileInfo(initialDir_).isDir())
        folder = QFileInfo(initialDir_).absoluteFilePath();
    dialog.setDirectory(folder);
    // Qt's widget dialog offers no public access to its file name field; it is found by Qt's
    // name for it. The desktop's own dialog has none.
    QLineEdit *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (named && (folder == current.absolutePath() || !name)) {
        dialog.selectFile(current.absoluteFilePath());
    } else if (named) {
        // The file's folder is missing: the whole path is offered, so that Open gives back
        // this file and not one of that name in the folder shown. Selecting it would make the
        // dialog go to the missing folder.
        name->setText(current.absoluteFilePath());
    } else if (name) {
        // The dialog keeps what was typed in a cancelled run.
        name->clear();
    }
    // Typing replaces the offered name. The dialog selects it only when its field gains the
    // focus as the dialog is shown, and a press soon after the last run, before the window
    // system has taken the focus from the hidden dialog, gives it none.
    if (name)
        name->selectAll();
    const qsizetype index = std::clamp<qsizetype>(filterIndex_ - 1, 0, filters.size() - 1);
    const QString type = filters.value(index);
    // With its details hidden the dialog names the selected type by its description.
    const QString shown = dialog.selectedNameFilter();
    if (!type.isEmpty() && shown != type && shown != filter_.split(u'|').value(2 * index))
        dialog.selectNameFilter(type);
}

bool TOpenDialog::Execute()
{
    if (dialog_)
        configure();
    QFileDialog &dialog = prepare();
    const int result = dialog.exec();
    // The file name completer's list, when Enter came while it showed, is a window of its
    // own and would stay over the main window, as the dialog lives on.
    for (QCompleter *completer : dialog.findChildren<QCompleter *>())
        completer->popup()->hide();
    if (result != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    fileName_ = chosen.first();
    return true;
}
