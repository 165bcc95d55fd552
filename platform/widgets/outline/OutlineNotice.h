#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace iniview {

// A one-line notice floating over the upper right corner of an outline's rows, in the manner
// of its find field: it covers what is there, moves nothing and takes no focus.
class OutlineNotice : public QFrame
{
    Q_OBJECT

public:
    explicit OutlineNotice(QWidget *parent);

    // Shows `text` over the upper right corner of `area` (in the parent's coordinates).
    void Show(const QString &text, const QRect &area);
    QString Text() const;
    // Keeps the notice in the upper right corner of `area`.
    void PlaceIn(const QRect &area);

private:
    QLabel *text_;
    QRect area_;
};

} // namespace iniview
