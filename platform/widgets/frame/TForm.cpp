#include "widgets/frame/TForm.h"

#include "core/failures/EResNotFound.h"
#include "widgets/base/LegibleText.h"
#include "widgets/frame/FormAccessible.h"
#include "widgets/frame/FormReader.h"

#include <QAccessible>
#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QFile>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

TForm::TForm(iniview::ControlClasses controls)
    : controls_(std::move(controls))
{
    [[maybe_unused]] static const bool accessible // screen readers hear a frame
        = (QAccessible::installFactory(iniview::FormAccessible::Factory), true);
    // Made here rather than in the initialiser list: adding a child sends this form an event at
    // once, and event() reads members that must hold their values by then.
    scroller_ = new QScrollArea(this);
    client_ = new QWidget;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller_);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setFocusPolicy(Qt::NoFocus); // only the controls take the focus
    scroller_->setWidgetResizable(true);
    scroller_->setWidget(client_);
    // The window's colour fills the client area; controls that draw their own background
    // (the outline) keep theirs.
    scroller_->viewport()->setBackgroundRole(QPalette::Window);
    scroller_->viewport()->setAutoFillBackground(true);
    client_->setBackgroundRole(QPalette::Window);
    client_->setAutoFillBackground(true);
    client_->installEventFilter(this);
    color_ = palette().color(QPalette::Window);
}

void TForm::ReadDescription()
{
    const QString name = QString::fromLatin1(metaObject()->className());
    QFile description(QStringLiteral(":/forms/%1.ui").arg(name));
    if (!description.open(QIODevice::ReadOnly))
        throw EResNotFound("Resource " + name.toStdString() + " not found");
    iniview::FormReader::Read(*this, description);
    Loaded();
}

void TForm::SetLeft(int left)
{
    left_ = left;
    placeWindow();
}

void TForm::SetTop(int top)
{
    top_ = top;
    placeWindow();
}

void TForm::SetWidth(int width)
{
    width_ = width;
    placeWindow();
}

void TForm::SetHeight(int height)
{
    height_ = height;
    placeWindow();
}

void TForm::SetColor(const QColor &color)
{
    color_ = color;
    colourSet_ = true;
    applyColour();
}

// The window's colour replaces the desktop's, while the text drawn on it (the label's) keeps
// the desktop's window-text colour only where that is legible on it: a dark scheme's light
// grey on sky blue is not.
void TForm::applyColour()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, color_);
    for (const QPalette::ColorGroup group :
        { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const QColor text = QApplication::palette(this).color(group, QPalette::WindowText);
        colours.setColor(group, QPalette::WindowText, iniview::LegibleText(color_, text));
    }
    setPalette(colours);
}

// Width and Height include the frame, which is known only once the window manager has framed
// the window; until then the frame is taken as none.
void TForm::placeWindow()
{
    const QSize frame = frameGeometry().size() - size();
    resize(std::max(1, width_ - frame.width()), std::max(1, height_ - frame.height()));
    move(left_, top_);
}

bool TForm::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
        // The desktop's scheme changed: its window-text colour is judged again.
        if (colourSet_)
            applyColour();
        break;
    case QEvent::Show:
        // Its exposure tells when the window manager has shown the window (see placeInFrame).
        if (QWindow *handle = windowHandle())
            handle->installEventFilter(this);
        placeInFrame();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        placeInFrame();
        break;
    default:
        break;
    }
    return handled;
}

// The frame is known once the window manager has framed the window, and it may change with the
// window's state: a maximised window often has no borders. In the normal state the window is
// placed again whenever its frame differs from the one it was last placed with, so that it
// gets its designed place and size whether it starts normal or is restored later. A
// maximised, minimised or full-screen window is left as the desktop put it (a window manager's
// rule may ask for such a start): placing it would undo that state. Nor is a window placed
// before it is exposed: until the window manager shows it, its state may not have reached us,
// and placing a window that is to start minimised may bring it up normal.
void TForm::placeInFrame()
{
    const QWindow *handle = windowHandle();
    if (!isWindow() || !isVisible() || !handle || !handle->isExposed()
        || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QSize frame = frameGeometry().size() - size();
    if (frame.isNull() || frame == placedFrame_)
        return;
    placedFrame_ = frame;
    placeWindow();
}

void TForm::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit Closed();
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle()) {
        if (event->type() == QEvent::Expose)
            placeInFrame();
    } else if (watched == client_ && event->type() == QEvent::ChildAdded) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
    } else if (watched != client_ && watched->parent() == client_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            fitClientArea();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The client area is at least as large as the controls reach, so the window scrolls when it
// is smaller than they are.
void TForm::fitClientArea()
{
    QSize reach(0, 0);
    for (QWidget *control : client_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (control->isHidden())
            continue;
        const QRect area = control->geometry();
        reach = reach.expandedTo(QSize(area.right() + 1, area.bottom() + 1));
    }
    client_->setMinimumSize(reach);
}
