#pragma once

#include <QElapsedTimer>
#include <QPaintEvent>

// A view that notes when it has last finished painting, so that the time from a change to
// the moment the user sees it can be measured. `View` is a QAbstractScrollArea subclass.
template<typename View> class PaintedView : public View
{
public:
    using View::View;

    int Paints() const { return paints_; }
    // Nanoseconds on `clock` when the last paint ended.
    qint64 LastPaintEnd() const { return lastPaintEnd_; }
    void SetClock(const QElapsedTimer *clock) { clock_ = clock; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        View::paintEvent(event);
        ++paints_;
        if (clock_)
            lastPaintEnd_ = clock_->nsecsElapsed();
    }

private:
    const QElapsedTimer *clock_ = nullptr;
    int paints_ = 0;
    qint64 lastPaintEnd_ = 0;
};
