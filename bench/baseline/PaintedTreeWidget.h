#pragma once

#include <QElapsedTimer>
#include <QTreeWidget>

// A tree widget that notes when it has last finished painting, so that the time from a
// change to the moment the user sees it can be measured.
class PaintedTreeWidget : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

    int Paints() const { return paints_; }
    // Nanoseconds on `clock` when the last paint ended.
    qint64 LastPaintEnd() const { return lastPaintEnd_; }
    void SetClock(const QElapsedTimer *clock) { clock_ = clock; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QElapsedTimer *clock_ = nullptr;
    int paints_ = 0;
    qint64 lastPaintEnd_ = 0;
};
