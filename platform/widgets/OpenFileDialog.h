#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class FolderModel;
class QComboBox;
class QLineEdit;
class QListView;
class QToolButton;

// The window in which the user picks a file to open: the folder looked in, its subfolders and
// the files of the chosen type, the typed file name and the list of file types. It reads a
// folder only when it is entered, loads no icons and keeps no history, so it is up at once.
class OpenFileDialog : public QDialog
{
    Q_OBJECT

public:
    struct FileType
    {
        QString description; // as shown, e.g. "ini - files (*.ini)"
        QStringList patterns; // e.g. "*.ini"
    };

    struct Settings
    {
        QString title; // empty gives the standard title
        std::vector<FileType> types;
        int typeIndex = 0; // the type selected first, from 0
        QString defaultSuffix; // appended to a typed name with no "." in it
        QString folder; // where it opens; the current folder when it is not one
        QString fileName; // the name it starts with, in that folder
        bool fileMustExist = false;
        bool pathMustExist = false;
        bool sizable = true;
    };

    OpenFileDialog(QWidget *parent, const Settings &settings);

    // The folder shown, absolute.
    QString Folder() const { return folder_; }
    // The absolute path the file name field names now, "" when it is empty.
    QString TypedPath() const;
    // The file accepted; "" until the dialog is accepted.
    QString ChosenFile() const { return chosen_; }

    // Shows `folder` when it is one and returns whether it is.
    bool EnterFolder(const QString &folder);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openTyped();
    void activate(int row);
    void goUp();
    // Puts the cursor on the entry whose bytes are `name`, when there is one.
    void pick(const std::string &name);
    void typeChosen(int index);
    void listedCurrentChanged(int row);
    void choose(const QString &path);

    Settings settings_;
    QString folder_;
    QString chosen_;
    QStringList patterns_;
    FolderModel *model_;
    QLineEdit *folderEdit_;
    QToolButton *upButton_;
    QListView *list_;
    QLineEdit *nameEdit_;
    QComboBox *typeCombo_;
    bool listing_ = false;
};
