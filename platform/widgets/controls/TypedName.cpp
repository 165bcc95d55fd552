#include "widgets/controls/TypedName.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>

#include <algorithm>

namespace iniview {

void AcceptWhatIsTyped(QFileDialog &dialog)
{
    // Qt's names for the widget dialog's parts; a desktop's dialog has neither.
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *list = dialog.findChild<QListView *>(QStringLiteral("listView"));
    if (!field || !list)
        return;
    // Connected after the dialog's own handler of the text, so it sees that handler's choice.
    QObject::connect(field, &QLineEdit::textChanged, &dialog, [&dialog, list](const QString &text) {
        QItemSelectionModel *selection = list->selectionModel();
        if (text.isEmpty() || !selection)
            return;
        const QString typed = QDir::cleanPath(dialog.directory().absoluteFilePath(text));
        const QModelIndexList rows = selection->selectedRows();
        const bool named = std::all_of(rows.begin(), rows.end(), [&typed](const QModelIndex &row) {
            return QDir::cleanPath(row.data(QFileSystemModel::FilePathRole).toString()) == typed;
        });
        // All at once: a selection left holding one file has its name written over the field.
        if (!named)
            selection->clearSelection();
    });
}

} // namespace iniview
