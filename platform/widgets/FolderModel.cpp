/*
 * Serves a flat list of folder entries to a view. Rows are replaced as a whole inside a model
 * reset, so views drop their old indexes.
 */
#include "FolderModel.h"

#include <QFile>

FolderModel::FolderModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void FolderModel::SetEntries(std::vector<FolderListing::Entry> entries)
{
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

int FolderModel::RowOf(const std::string &name) const
{
    // Compares the stored bytes, not the decoded name that data() returns; the first equal entry
    // wins.
    for (std::size_t row = 0; row < entries_.size(); ++row) {
        if (entries_[row].name == name)
            return int(row);
    }
    return -1;
}

int FolderModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant FolderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FolderListing::Entry &entry = EntryAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QFile::decodeName(QByteArray::fromStdString(entry.name));
    case FolderRole:
        return entry.folder;
    default:
        return {};
    }
}
