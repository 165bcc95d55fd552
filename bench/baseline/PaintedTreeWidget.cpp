/*
 * Counts a paint and stamps its end after the base class draws.
 */
#include "PaintedTreeWidget.h"

void PaintedTreeWidget::paintEvent(QPaintEvent *event)
{
    QTreeWidget::paintEvent(event);
    ++paints_;
    if (clock_)
        lastPaintEnd_ = clock_->nsecsElapsed();
}
