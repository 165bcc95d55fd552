#pragma once

#include "widgets/controls/FileNameIconProvider.h"

#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

// The open-file dialog component. It is never shown itself: Execute shows Qt's QFileDialog,
// which is the desktop's own dialog where Qt's platform theme offers one, and Qt's widget
// dialog elsewhere. The dialog is built once, in idle time after the window's first paint, and
// reused by every Execute. It saves no state, history or recent files anywhere.
class TOpenDialog : public QWidget
{
    Q_OBJECT
    // File types as "description|patterns|description|patterns...".
    Q_PROPERTY(QString Filter MEMBER filter_)
    // The file type selected first, counted from 1.
    Q_PROPERTY(int FilterIndex MEMBER filterIndex_)
    // Appended to a typed name without extension; an extension of wildcards appends nothing.
    Q_PROPERTY(QString DefaultExt MEMBER defaultExt_)
    // The folder the dialog opens in while FileName names none that exists, when it exists.
    Q_PROPERTY(QString InitialDir MEMBER initialDir_)
    // A comma-separated set of ofHideReadOnly, ofEnableSizing, ofFileMustExist; other flags
    // are accepted and ignored.
    Q_PROPERTY(QString Options MEMBER options_)
    // The dialog's title; empty gives the standard one.
    Q_PROPERTY(QString Title MEMBER title_)
    Q_PROPERTY(QString FileName MEMBER fileName_)
    // Placement on the design surface only.
    Q_PROPERTY(int Left MEMBER left_)
    Q_PROPERTY(int Top MEMBER top_)

public:
    explicit TOpenDialog(QWidget *parent = nullptr);
    ~TOpenDialog() override;

    // Shows the dialog modally over the window and returns true when the user accepted a file
    // name, which then replaces FileName. The dialog starts at the current FileName. When the
    // dialog has not been built ahead yet, it is built first.
    bool Execute();

    const QString &FileName() const { return fileName_; }
    // The file the next Execute starts at, as if the user had accepted it.
    void SetFileName(const QString &name) { fileName_ = name; }

    // Whether the dialog has been built.
    bool Prepared() const { return dialog_ != nullptr; }
    // Whether dialogs made from now on are built ahead after their window's first paint (the
    // default) or only by their first Execute; for comparing the two.
    static void SetBuildAhead(bool ahead);

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool hasOption(const char *option) const;
    // Builds the dialog with the settings if it is not built yet, and returns it.
    QFileDialog &prepare();
    // In idle time after the first paint: builds the dialog and readies it to be shown.
    void buildAhead();
    // Gives the dialog the current settings: it starts at FileName, or in InitialDir or the
    // current folder while FileName names no folder that exists, with FilterIndex's type.
    void configure();

    iniview::FileNameIconProvider icons_; // outlives the dialog, which does not own it
    QPointer<QFileDialog> dialog_; // a child of the window, so that it stands over it
    QString filter_;
    int filterIndex_ = 1;
    QString defaultExt_;
    QString initialDir_;
    QString options_ = QStringLiteral("ofHideReadOnly,ofEnableSizing");
    QString title_;
    QString fileName_;
    int left_ = 0;
    int top_ = 0;
};
