#include "widgets/base/ErrorBox.h"

#include "widgets/base/BreakableText.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace iniview {

ErrorBox::ErrorBox(QWidget *over, const QString &caption, const QString &text)
    : QMessageBox(QMessageBox::Critical, caption, text, QMessageBox::Ok,
        over && over->isVisible() ? over : nullptr)
{
    setTextFormat(Qt::PlainText);
    setWindowModality(Qt::ApplicationModal);
    showBreakable();
}

// Qt places a dialog before the message box sets its size for the text, which left a box with
// a long text off centre: every resize places it again.
void ErrorBox::resizeEvent(QResizeEvent *event)
{
    QMessageBox::resizeEvent(event);
    if (!parentWidget())
        return;
    QRect place(QPoint(), frameGeometry().size());
    place.moveCenter(parentWidget()->window()->frameGeometry().center());
    if (const QScreen *shownOn = screen()) {
        const QRect room = shownOn->availableGeometry();
        place.moveLeft(
            std::max(room.left(), std::min(place.left(), room.right() - place.width() + 1)));
        place.moveTop(
            std::max(room.top(), std::min(place.top(), room.bottom() - place.height() + 1)));
    }
    move(place.topLeft());
}

// Qt wraps the text where Unicode allows a line break: a name wider than a line has none and
// ran past the box's right edge, cut off; nor may a path break after a "/" before a digit.
// The box shows, in its own label's place, a label of the same text with more places to break;
// its own label, hidden, keeps the text as given, for text() and for copying with Ctrl+C. The
// box is as wide as Qt makes it for a long text: half the screen, at most 500 pixels.
void ErrorBox::showBreakable()
{
    auto *given = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(layout());
    const int index = given && grid ? grid->indexOf(given) : -1;
    if (index < 0)
        return; // not the box this was written for: it shows its text as Qt lays it out
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);

    const QScreen *shownOn = screen();
    const int width = std::min(shownOn ? shownOn->availableGeometry().width() / 2 : 500, 500);
    const QFontMetrics metrics(given->font());
    auto *shown = new QLabel(BreakableText(given->text(), metrics, width), this);
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(true);
    shown->setAlignment(given->alignment());
    shown->setTextInteractionFlags(given->textInteractionFlags());
    shown->setContentsMargins(given->contentsMargins());
    const QMargins margins = shown->contentsMargins();
    shown->setMinimumWidth(
        std::min(metrics.size(0, given->text()).width(), width) + margins.left() + margins.right());
    given->hide();
    grid->addWidget(shown, row, column, rows, columns);
}

} // namespace iniview
