#include "MainWindow.h"
#include "ModalDriver.h"
#include "Press.h"
#include "QtPrinters.h"
#include "ui/TForm1.h"

#include <QAbstractButton>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

using iniview::OutlineTree;

namespace {

QString write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

Items items()
{
    const OutlineTree &tree = MainWindow().Outline1->Tree();
    Items all;
    for (OutlineTree::Item i = 0; i < tree.ItemCount(); ++i)
        all.push_back(std::to_string(tree.Level(i)) + ":" + std::string(tree.Text(i)));
    return all;
}

// What the window does with a drag carrying `data`, offered with `actions`: whether it takes
// it, and as what.
struct Answer
{
    bool accepted;
    Qt::DropAction action;
};

template<class Event> Answer offer(QMimeData &data, Qt::DropActions actions)
{
    TForm1 &form = MainWindow();
    // Over the outline: the drag reaches the window through it.
    const QPoint at = form.Outline1->mapTo(&form, QPoint(100, 100));
    Event event(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    if constexpr (std::is_same_v<Event, QDragMoveEvent>)
        event.setAccepted(false);
    QCoreApplication::sendEvent(&form, &event);
    return { event.isAccepted(), event.dropAction() };
}

// Drags `data` onto the window and drops it there, and OKs any message box; returns the box's
// text, "" for none.
QString drop(QMimeData &data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
{
    TForm1 &form = MainWindow();
    QString boxText;
    const QPointer<QTimer> watch = WhenModal<QMessageBox>([&boxText](QMessageBox *box) {
        boxText = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // As a drag does: the drop goes where its entry was taken.
    (void)offer<QDragEnterEvent>(data, actions);
    QDropEvent event(QPointF(form.Outline1->mapTo(&form, QPoint(100, 100))), actions, &data,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &event);
    delete watch.data();
    return boxText;
}

std::unique_ptr<QMimeData> urls(const QList<QUrl> &list)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(list);
    return data;
}

// One local file is taken as a copy, over any part of the window; everything else is refused
// while it is dragged, and dropping it changes nothing.
TEST(FileDrop, OneLocalFileIsTakenAndAnythingElseRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString one = write(dir.filePath("one.ini"), "[a]\n");
    const QString two = write(dir.filePath("two.ini"), "[b]\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    auto text = std::make_unique<QMimeData>();
    text->setText(one);

    const struct
    {
        const char *name;
        std::unique_ptr<QMimeData> data;
        Qt::DropActions actions;
        bool taken;
    } cases[] = {
        { "one local file", urls({ QUrl::fromLocalFile(one) }), Qt::CopyAction | Qt::MoveAction,
            true },
        { "offered as a link or a copy", urls({ QUrl::fromLocalFile(one) }),
            Qt::CopyAction | Qt::LinkAction, true },
        { "two files", urls({ QUrl::fromLocalFile(one), QUrl::fromLocalFile(two) }), Qt::CopyAction,
            false },
        { "a folder", urls({ QUrl::fromLocalFile(dir.filePath("folder")) }), Qt::CopyAction,
            false },
        { "a remote file", urls({ QUrl("https://example.org/one.ini") }), Qt::CopyAction, false },
        { "no address at all", urls({}), Qt::CopyAction, false },
        { "a path as text", std::move(text), Qt::CopyAction, false },
        { "a file that may only be moved", urls({ QUrl::fromLocalFile(one) }), Qt::MoveAction,
            false },
    };
    TForm1 &form = MainWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Answer enter = offer<QDragEnterEvent>(*c.data, c.actions);
        EXPECT_EQ(enter.accepted, c.taken);
        const Answer move = offer<QDragMoveEvent>(*c.data, c.actions);
        EXPECT_EQ(move.accepted, c.taken);
        if (c.taken) {
            EXPECT_EQ(enter.action, Qt::CopyAction);
            EXPECT_EQ(move.action, Qt::CopyAction);
            continue;
        }
        const QString label = form.Label1->Caption();
        const QString fileName = form.OpenDialog1->FileName();
        const Items before = items();
        EXPECT_EQ(drop(*c.data, c.actions), "");
        EXPECT_EQ(form.Label1->Caption(), label);
        EXPECT_EQ(form.OpenDialog1->FileName(), fileName);
        EXPECT_EQ(items(), before);
    }
}

// A dropped file goes the way of an accepted dialog's choice: shown, its path in the label, and
// the next press starts at it; one that cannot be opened is reported and empties the outline.
TEST(FileDrop, ADroppedFileIsOpenedAsTheDialogWouldOpenIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sample = write(dir.filePath("sample.ini"), "; top\n[Main]\nkey=value\n");
    const QString other = write(dir.filePath("other.ini"), "[x]\n");
    const QString missing = dir.filePath("missing.ini");
    TForm1 &form = MainWindow();

    auto data = urls({ QUrl::fromLocalFile(sample) });
    EXPECT_EQ(drop(*data), "");
    EXPECT_EQ(items(), (Items { "1:sample.ini", "2:; top", "2:[Main]", "3:key=value" }));
    EXPECT_EQ(form.Label1->Caption(), sample);
    EXPECT_EQ(form.OpenDialog1->FileName(), sample);

    const Outcome cancelled = Press("");
    EXPECT_EQ(cancelled.initial, sample);
    EXPECT_EQ(cancelled.label, sample);
    EXPECT_EQ(cancelled.itemCount, 4u);

    data = urls({ QUrl::fromLocalFile(other) });
    EXPECT_EQ(drop(*data), "");
    EXPECT_EQ(items(), (Items { "1:other.ini", "2:[x]" }));
    EXPECT_EQ(form.Label1->Caption(), other);

    data = urls({ QUrl::fromLocalFile(missing) });
    EXPECT_EQ(drop(*data), "Cannot open file \"" + missing + "\". No such file or directory.");
    EXPECT_EQ(items(), Items {});
    EXPECT_EQ(form.Label1->Caption(), other);
    EXPECT_EQ(form.OpenDialog1->FileName(), missing);
    EXPECT_EQ(Press("").initial, missing);
}

} // namespace
