#include "widgets/outline/OutlineFindField.h"

#include "widgets/outline/Bindings.h"
#include "widgets/outline/OutlineTexts.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace iniview {

namespace {

// Qt's palette has no warning role: the field's own base, a third of the way to red, reads as
// a warning on light and dark palettes alike.
QColor warningOf(const QColor &base)
{
    const QColor red(255, 0, 0);
    // A white base (255, 255, 255) becomes (255, 170, 170), and a dark one (30, 30, 30) becomes
    // (105, 20, 20).
    auto mix = [](int from, int to) { return from + (to - from) / 3; };
    return QColor(
        mix(base.red(), red.red()), mix(base.green(), red.green()), mix(base.blue(), red.blue()));
}

} // namespace

OutlineFindField::OutlineFindField(QWidget *parent)
    : QFrame(parent)
    , line_(new QLineEdit(this))
    , note_(new QLabel(this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 2, 3, 2);
    layout->setSpacing(4);
    auto *caption = new QLabel(OutlineTexts::FindCaption(), this);
    caption->setBuddy(line_);
    layout->addWidget(caption);
    layout->addWidget(line_);
    layout->addWidget(note_);
    line_->setFocusPolicy(Qt::ClickFocus);
    line_->setAccessibleName(OutlineTexts::FindName());
    line_->setMinimumWidth(140);
    line_->installEventFilter(this);
    // textEdited fires for the user's edits but not for setText, so putting the old text back in
    // Open() starts no search.
    connect(line_, &QLineEdit::textEdited, this, &OutlineFindField::Edited);
    // Hidden explicitly, so that showing the parent does not bring the field up with it.
    hide();
}

void OutlineFindField::Open(const QString &text)
{
    line_->setText(text);
    line_->selectAll();
    show();
    raise();
    line_->setFocus(Qt::ShortcutFocusReason);
}

QString OutlineFindField::Text() const
{
    return line_->text();
}

void OutlineFindField::SetNote(const QString &note)
{
    // An unchanged note must not be announced to assistive technology again.
    if (note_->text() == note)
        return;
    note_->setText(note);
    line_->setAccessibleDescription(note);
    QAccessibleEvent changed(line_, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
    PlaceIn(area_);
}

QString OutlineFindField::Note() const
{
    return note_->text();
}

void OutlineFindField::SetNoteRoom(const QStringList &notes)
{
    int widest = 0;
    for (const QString &note : notes)
        widest = std::max(widest, note_->fontMetrics().horizontalAdvance(note));
    note_->setFixedWidth(widest);
    PlaceIn(area_);
}

void OutlineFindField::SetNotFound(bool notFound)
{
    if (notFound_ == notFound)
        return;
    notFound_ = notFound;
    tint();
}

void OutlineFindField::tint()
{
    // Mixed from the frame's own palette, not the line's, so tinting twice does not deepen the
    // red.
    QPalette colors = palette();
    const QColor base = colors.color(QPalette::Base);
    QPalette lineColors = colors;
    if (notFound_)
        lineColors.setColor(QPalette::Base, warningOf(base));
    line_->setPalette(lineColors);
}

void OutlineFindField::PlaceIn(const QRect &area)
{
    area_ = area;
    const QSize size = sizeHint().boundedTo(area.size());
    // bottomRight() is the last pixel inside the area, hence the - 1: a 200x30 field in a 400x300
    // area at (0, 0) goes to (200, 270) and ends at (399, 299).
    setGeometry(QRect(area.bottomRight() - QPoint(size.width() - 1, size.height() - 1), size));
}

bool OutlineFindField::event(QEvent *event)
{
    const bool handled = QFrame::event(event);
    // Its size is known only once it is shown and laid out, and changes with the style.
    if (event->type() == QEvent::LayoutRequest)
        PlaceIn(area_);
    return handled;
}

void OutlineFindField::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        tint();
}

bool OutlineFindField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != line_ || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const std::optional<Command> command
        = CommandForKey(Scope::findField, *static_cast<QKeyEvent *>(event));
    if (!command)
        return QFrame::eventFilter(watched, event);
    switch (*command) {
    case Command::nextMatch:
        emit Next();
        return true;
    case Command::previousMatch:
        emit Previous();
        return true;
    case Command::closeField:
        hide();
        emit Closed();
        return true;
    default:
        return QFrame::eventFilter(watched, event);
    }
}

} // namespace iniview
