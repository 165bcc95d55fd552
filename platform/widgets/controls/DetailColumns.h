#pragma once

#include <QObject>

class QFileDialog;

namespace iniview {

// Gives Qt's widget file dialog, when it is first shown, a size at which the columns of its
// detail view show their texts whole at the dialog's font: the name column as Qt sizes it, the
// size of a file of any size, the type of the files its filter lists and of a folder, and a
// date in the system's format. Qt sizes those columns for short English texts, and cuts a size
// in MiB or a date with seconds. Does nothing to a desktop's own dialog.
class DetailColumns : public QObject
{
    Q_OBJECT

public:
    // Fits the columns of `dialog` at its first showing; owned by the dialog.
    static void FitOnFirstShow(QFileDialog &dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DetailColumns(QFileDialog &dialog);
    void fit();

    QFileDialog &dialog_;
};

} // namespace iniview
