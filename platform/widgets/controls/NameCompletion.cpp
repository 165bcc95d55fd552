#include "widgets/controls/NameCompletion.h"

#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMetaObject>

namespace iniview {

namespace {

// Qt's completer, when its last completion found nothing, completes again in this slot once its
// file model has read a folder on the way to the completion prefix, so that a name typed in a
// folder not yet read is completed when its entries arrive.
constexpr char reread[] = "_q_fileSystemModelDirectoryLoaded";
constexpr char rereadSignature[] = "_q_fileSystemModelDirectoryLoaded(QString)";

} // namespace

void CompleteOnlyWhatIsTyped(QFileDialog &dialog)
{
    // The field and its completer have no public access; they are found by Qt's names.
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QCompleter *completer = name ? name->completer() : nullptr;
    auto *files = completer ? qobject_cast<QFileSystemModel *>(completer->model()) : nullptr;
    if (!files || completer->metaObject()->indexOfSlot(rereadSignature) < 0)
        return;
    // The dialog sets the completion prefix to each folder it goes to, also between runs, while
    // the completer still holds that its last completion found nothing. A folder above the one
    // shown that changes on disk (a busy /tmp or home folder) then brought the list up over a
    // dialog nobody had typed in, taking the keyboard from the field: the keys typed next went
    // astray and the offered name was accepted instead of the one typed.
    QObject::disconnect(files, &QFileSystemModel::directoryLoaded, completer, nullptr);
    QObject::connect(files, &QFileSystemModel::directoryLoaded, completer,
        [name, completer](const QString &folder) {
            if (name->hasFocus() && completer->completionPrefix() == name->text())
                QMetaObject::invokeMethod(completer, reread, Q_ARG(QString, folder));
        });
}

} // namespace iniview
