#pragma once

#include "FolderListing.h"

#include <QAbstractListModel>

#include <vector>

// The entries of one folder as rows of a list view: the name, decoded for display, and whether
// the entry is a folder (FolderRole), which FolderEntryDelegate draws as a small picture.
class FolderModel : public QAbstractListModel
{
public:
    static constexpr int FolderRole = Qt::UserRole;

    explicit FolderModel(QObject *parent = nullptr);

    // Replaces the rows with `entries`, in their order.
    void SetEntries(std::vector<FolderListing::Entry> entries);
    // The entry of `row`, which must be below rowCount().
    const FolderListing::Entry &EntryAt(int row) const { return entries_[std::size_t(row)]; }
    // The row of the entry whose bytes are `name`, or -1.
    int RowOf(const std::string &name) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<FolderListing::Entry> entries_;
};
