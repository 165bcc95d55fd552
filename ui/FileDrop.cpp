#include "ui/FileDrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace iniview {

FileDrop::FileDrop(QWidget &window, std::function<void(const QString &)> open)
    : QObject(&window)
    , open_(std::move(open))
{
    // Qt gives a drag to the widget under it that takes drops, or else to the nearest parent
    // that does: the controls take none, so the window gets every drag over it.
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

QString FileDrop::droppedFile(const QDropEvent &event)
{
    const QMimeData *data = event.mimeData();
    if (!data || !data->hasUrls() || !(event.possibleActions() & Qt::CopyAction))
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    const QString path = urls.first().toLocalFile();
    return path.isEmpty() || QFileInfo(path).isDir() ? QString() : path;
}

bool FileDrop::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        if (droppedFile(*drag).isEmpty()) {
            drag->ignore();
        } else {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString path = droppedFile(*drop);
        if (path.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        open_(path);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace iniview
