#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>

namespace iniview {

// The icons and type names that the file dialog shows for its entries, told from an entry's
// name and its kind (folder, file, device) alone: no file is opened. Qt's own provider reads a
// file whose name tells no type, which blocks for good on some files of /proc and /sys and on
// devices that wait for data. Safe to use from the dialog's listing thread, as Qt's is.
class FileNameIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    // The theme's icon for the type the name gives, else the style's for a file or folder.
    QIcon icon(const QFileInfo &info) const override;
    // The description of the type the name gives, else "<extension> File"; folders and
    // others as Qt names them.
    QString type(const QFileInfo &info) const override;

private:
    QMimeType typeOf(const QFileInfo &info) const;

    QMimeDatabase types_;
};

} // namespace iniview
