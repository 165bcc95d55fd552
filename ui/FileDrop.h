#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QDropEvent;
class QWidget;

namespace iniview {

// Files dropped on a window: one local file (not a folder) is taken, and `open` runs with its
// path; anything else, several files, a folder, a remote address or text, is refused, which
// the cursor shows while it is dragged over the window. The drop is taken as a copy, never a
// move, so the program it comes from keeps its file.
class FileDrop : public QObject
{
    Q_OBJECT

public:
    FileDrop(QWidget &window, std::function<void(const QString &)> open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The one local file the drag carries, or "" when it carries anything else.
    static QString droppedFile(const QDropEvent &event);

    std::function<void(const QString &)> open_;
};

} // namespace iniview
