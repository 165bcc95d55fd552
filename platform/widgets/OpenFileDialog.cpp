/*
 * Runs a file-open dialog around one folder listing. EnterFolder is the single place that reads a
 * folder and refills the model; the up button, the type list, typed patterns and activated folders
 * all go through it, using whatever patterns_ holds at that moment. A file leaves by choose,
 * reached from openTyped for a typed name or from activate for a listed one. While listing_ is
 * set, cursor moves made by the dialog itself do not overwrite the name field.
 */
#include "OpenFileDialog.h"

#include "FolderEntryDelegate.h"
#include "FolderListing.h"
#include "FolderModel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace {

// The wording of Qt's own file dialog, so that its translations apply here too.
QString text(const char *source)
{
    return QCoreApplication::translate("QFileDialog", source);
}

std::vector<std::string> encoded(const QStringList &patterns)
{
    std::vector<std::string> bytes;
    for (const QString &pattern : patterns)
        bytes.push_back(QFile::encodeName(pattern).toStdString());
    return bytes;
}

bool hasWildcard(const QString &name)
{
    return name.contains(u'*') || name.contains(u'?');
}

} // namespace

OpenFileDialog::OpenFileDialog(QWidget *parent, const Settings &settings)
    : QDialog(parent)
    , settings_(settings)
    , model_(new FolderModel(this))
    , folderEdit_(new QLineEdit(this))
    , upButton_(new QToolButton(this))
    , list_(new QListView(this))
    , nameEdit_(new QLineEdit(this))
    , typeCombo_(new QComboBox(this))
{
    setWindowTitle(settings.title.isEmpty() ? text("Open") : settings.title);
    setSizeGripEnabled(settings.sizable);

    folderEdit_->setObjectName(QStringLiteral("folderEdit"));
    upButton_->setObjectName(QStringLiteral("upButton"));
    upButton_->setText(QStringLiteral("\u2191"));
    upButton_->setToolTip(text("Parent Directory"));
    upButton_->setAccessibleName(text("Parent Directory"));
    upButton_->setAutoRaise(true);
    list_->setObjectName(QStringLiteral("entryList"));
    list_->setModel(model_);
    // The view does not take ownership of a delegate, so the list is made its parent to have it
    // deleted.
    list_->setItemDelegate(new FolderEntryDelegate(list_));
    // Lets the view take one item's size for all of them instead of measuring each, which matters
    // in large folders.
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    nameEdit_->setObjectName(QStringLiteral("fileNameEdit"));
    typeCombo_->setObjectName(QStringLiteral("fileTypeCombo"));
    for (const FileType &type : settings.types)
        typeCombo_->addItem(type.description);

    auto *buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton *open = buttons->addButton(text("&Open"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    // Enter in the name field presses this button through QDialog, and so reaches openTyped.
    open->setDefault(true);

    auto *lookIn = new QLabel(text("Look in:"), this);
    lookIn->setBuddy(folderEdit_);
    auto *fileName = new QLabel(text("File &name:"), this);
    fileName->setBuddy(nameEdit_);
    auto *fileType = new QLabel(text("Files of type:"), this);
    fileType->setBuddy(typeCombo_);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lookIn, 0, 0);
    grid->addWidget(folderEdit_, 0, 1);
    grid->addWidget(upButton_, 0, 2);
    grid->addWidget(list_, 1, 0, 1, 3);
    grid->addWidget(fileName, 2, 0);
    grid->addWidget(nameEdit_, 2, 1);
    grid->addWidget(fileType, 3, 0);
    grid->addWidget(typeCombo_, 3, 1);
    grid->addWidget(buttons, 2, 2, 2, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    resize(560, 380);

    // The button's own click is connected, not the box's accepted signal, because openTyped may
    // keep the dialog open.
    connect(open, &QPushButton::clicked, this, &OpenFileDialog::openTyped);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(upButton_, &QToolButton::clicked, this, &OpenFileDialog::goUp);
    connect(list_, &QListView::activated, this,
        [this](const QModelIndex &index) { activate(index.row()); });
    // This must follow setModel, which gives the view a new selection model; a connection to the
    // earlier one would report nothing.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) { listedCurrentChanged(current.row()); });

    // An index out of range is brought to the nearest type: with three types, 7 gives 2 and -1
    // gives 0. Without types it is -1, since clamp needs a range that is not empty.
    const int typeIndex = settings.types.empty()
        ? -1
        : std::clamp(settings.typeIndex, 0, int(settings.types.size()) - 1);
    // The patterns have to be in place before EnterFolder below, which filters by them.
    if (typeIndex >= 0) {
        patterns_ = settings.types[std::size_t(typeIndex)].patterns;
        typeCombo_->setCurrentIndex(typeIndex);
    }
    // Connected after the starting index is set, so typeChosen runs only for later changes.
    connect(typeCombo_, &QComboBox::currentIndexChanged, this, &OpenFileDialog::typeChosen);

    if (!EnterFolder(settings.folder))
        EnterFolder(QDir::currentPath());
    nameEdit_->setText(settings.fileName);
    nameEdit_->selectAll();
    nameEdit_->setFocus();
    // Puts the cursor on the starting file if the folder lists it; otherwise the cursor stays on
    // the first entry.
    pick(QFile::encodeName(settings.fileName).toStdString());
}

QString OpenFileDialog::TypedPath() const
{
    QString name = nameEdit_->text();
    if (name.isEmpty())
        return {};
    // Only the "~" itself is replaced: with the home folder /home/u, "~/a.ini" becomes
    // "/home/u/a.ini". A name such as "~a" is left alone.
    if (name == u'~' || name.startsWith(QStringLiteral("~/")))
        name.replace(0, 1, QDir::homePath());
    // Cleaning resolves dots as text: "../c.ini" typed in /a/b gives "/a/c.ini".
    return QDir::cleanPath(QDir::isAbsolutePath(name) ? name : folder_ + u'/' + name);
}

bool OpenFileDialog::EnterFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(QDir::fromNativeSeparators(folder));
    // Nothing has changed up to here, so a failed call leaves the folder shown and its entries as
    // they were.
    if (!info.isDir())
        return false;
    folder_ = QDir::cleanPath(info.absoluteFilePath());
    folderEdit_->setText(QDir::toNativeSeparators(folder_));
    FolderListing listing(QFile::encodeName(folder_).toStdString(), encoded(patterns_));
    // Refilling the model and placing the cursor can change the current entry; the flag keeps
    // listedCurrentChanged from replacing a typed name.
    listing_ = true;
    model_->SetEntries(listing.TakeEntries());
    // The cursor starts on the first entry without picking it, so that Open does not act on
    // an entry the user has not chosen.
    if (model_->rowCount() > 0)
        list_->selectionModel()->setCurrentIndex(model_->index(0), QItemSelectionModel::NoUpdate);
    list_->scrollToTop();
    listing_ = false;
    upButton_->setEnabled(!QDir(folder_).isRoot());
    return true;
}

// The cases are tried in order: empty name, folder, pattern, then file. Only the last can close
// the dialog.
void OpenFileDialog::openTyped()
{
    const QString name = nameEdit_->text();
    if (name.isEmpty()) {
        // Nothing typed: Open acts on the folder picked in the list.
        const QModelIndex current = list_->currentIndex();
        // A current entry alone is not enough, because EnterFolder places the cursor without
        // selecting.
        if (current.isValid() && list_->selectionModel()->isSelected(current)
            && model_->EntryAt(current.row()).folder)
            activate(current.row());
        return;
    }
    QString path = TypedPath();
    const QFileInfo typed(path);
    if (typed.isDir()) {
        EnterFolder(path);
        nameEdit_->clear();
        return;
    }
    if (!typed.exists() && hasWildcard(name) && !name.contains(u'/')) {
        // A typed pattern lists what matches it, as the file types do; a file whose name
        // only looks like one is opened.
        patterns_ = name.split(u' ', Qt::SkipEmptyParts);
        // Lists the same folder again under the typed patterns. They stay in force for folders
        // entered later, until typeChosen replaces them.
        EnterFolder(folder_);
        return;
    }
    // With the suffix "ini", "setup" becomes "setup.ini", while "setup.txt" and "setup." stay as
    // typed.
    if (!settings_.defaultSuffix.isEmpty() && !typed.fileName().contains(u'.'))
        path += u'.' + settings_.defaultSuffix;
    // Made anew because the suffix may have changed the path; the checks below must look at the
    // file that would be returned.
    const QFileInfo file(path);
    if (settings_.fileMustExist && !file.exists()) {
        QMessageBox::warning(this, windowTitle(),
            text("%1\nFile not found.\nPlease verify the correct file name was given.")
                .arg(file.fileName()));
        return;
    }
    // Matters when the file itself may be missing: a new name is accepted, but only in a folder
    // that exists.
    if (settings_.pathMustExist && !file.absoluteDir().exists()) {
        QMessageBox::warning(this, windowTitle(),
            text("%1\nDirectory not found.\nPlease verify the correct directory name was given.")
                .arg(file.absolutePath()));
        return;
    }
    choose(path);
}

void OpenFileDialog::activate(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    const FolderListing::Entry &entry = model_->EntryAt(row);
    // The path is complete before EnterFolder runs, as that call replaces the model's entries.
    const QString path = QDir::cleanPath(
        folder_ + u'/' + QFile::decodeName(QByteArray::fromStdString(entry.name)));
    if (entry.folder)
        EnterFolder(path);
    else
        choose(path);
}

void OpenFileDialog::goUp()
{
    QDir up(folder_);
    if (up.isRoot() || !up.cdUp())
        return;
    // Taken before EnterFolder changes folder_: going up from /a/b keeps "b", which is then picked
    // in /a.
    const std::string left = QFile::encodeName(QFileInfo(folder_).fileName()).toStdString();
    if (!EnterFolder(up.absolutePath()))
        return;
    // Land on the folder just left, as the way back down.
    pick(left);
}

void OpenFileDialog::pick(const std::string &name)
{
    // Picked by the dialog, not the user: the name field stays as it is.
    if (const int row = model_->RowOf(name); row >= 0) {
        listing_ = true;
        // Unlike the cursor set in EnterFolder, this also selects the entry, so Open with an empty
        // name field acts on it if it is a folder.
        list_->setCurrentIndex(model_->index(row));
        listing_ = false;
    }
}

void OpenFileDialog::typeChosen(int index)
{
    if (index < 0 || index >= int(settings_.types.size()))
        return;
    // Set before the folder is entered again, since the new listing is filtered by it.
    patterns_ = settings_.types[std::size_t(index)].patterns;
    EnterFolder(folder_);
}

void OpenFileDialog::listedCurrentChanged(int row)
{
    // Moving through the list names the file under the cursor, as the user would type it.
    if (listing_ || row < 0 || row >= model_->rowCount())
        return;
    // A folder leaves the name field untouched, so a name already typed survives moving across
    // folders.
    const FolderListing::Entry &entry = model_->EntryAt(row);
    if (!entry.folder)
        nameEdit_->setText(QFile::decodeName(QByteArray::fromStdString(entry.name)));
}

void OpenFileDialog::choose(const QString &path)
{
    // Stored before accept, so that whoever is told of the acceptance can already read ChosenFile.
    chosen_ = path;
    accept();
}

// Sees the keys that the focused control has not consumed. Enter is taken here for the folder
// field and the list, because QDialog would otherwise press the default Open button as well.
void OpenFileDialog::keyPressEvent(QKeyEvent *event)
{
    const bool inList = focusWidget() == list_;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && focusWidget() == folderEdit_) {
        // A typed folder is entered; anything else puts the shown one back.
        if (!EnterFolder(folderEdit_->text()))
            folderEdit_->setText(QDir::toNativeSeparators(folder_));
        event->accept();
        return;
    }
    if (enter && inList) {
        // The list has acted on its current entry already.
        event->accept();
        return;
    }
    // Backspace goes up only from the list, as the text fields need it for editing; Alt+Up works
    // from any control that lets it through.
    if ((inList && event->key() == Qt::Key_Backspace)
        || (event->key() == Qt::Key_Up && event->modifiers() == Qt::AltModifier)) {
        goUp();
        event->accept();
        return;
    }
    // The rest keeps QDialog's handling: Escape rejects, and Enter presses Open.
    QDialog::keyPressEvent(event);
}
