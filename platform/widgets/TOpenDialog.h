#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// The open-file dialog component. It is never shown itself: Execute shows an OpenFileDialog
// (ours, not the desktop's, so that every setting behaves the same everywhere and the dialog is
// up at once) configured from the settings below. The dialog saves no history anywhere.
class TOpenDialog : public QWidget
{
    Q_OBJECT
    // File types as "description|patterns|description|patterns...".
    Q_PROPERTY(QString Filter MEMBER filter_)
    // The file type selected first, counted from 1.
    Q_PROPERTY(int FilterIndex MEMBER filterIndex_)
    // Appended to a typed name without extension; an extension of wildcards appends nothing.
    Q_PROPERTY(QString DefaultExt MEMBER defaultExt_)
    // The folder the dialog opens in while FileName is empty, when it exists.
    Q_PROPERTY(QString InitialDir MEMBER initialDir_)
    // A comma-separated set of ofHideReadOnly, ofEnableSizing, ofFileMustExist,
    // ofPathMustExist; other flags are accepted and ignored.
    Q_PROPERTY(QString Options MEMBER options_)
    // The dialog's title; empty gives the standard one.
    Q_PROPERTY(QString Title MEMBER title_)
    Q_PROPERTY(QString FileName MEMBER fileName_)
    // Placement on the design surface only.
    Q_PROPERTY(int Left MEMBER left_)
    Q_PROPERTY(int Top MEMBER top_)

public:
    explicit TOpenDialog(QWidget *parent = nullptr);

    // Shows the dialog modally over the window and returns true when the user accepted a file
    // name, which then replaces FileName. The dialog starts at the current FileName.
    bool Execute();

    const QString &FileName() const { return fileName_; }
    void SetFileName(const QString &fileName) { fileName_ = fileName; }

    void setVisible(bool visible) override;

private:
    bool hasOption(const char *option) const;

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
