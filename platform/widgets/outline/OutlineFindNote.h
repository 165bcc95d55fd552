#pragma once

#include <QFrame>
#include <QString>
#include <QTimer>

class QLabel;

namespace iniview {

// Where a search repeated with the find field closed went ("3 из 120", nothing found), shown
// for a moment over the lower right corner of an outline's rows, where the field would be. It
// covers what is there, moves nothing, takes no focus and lets the mouse through.
class OutlineFindNote : public QFrame
{
    Q_OBJECT

public:
    explicit OutlineFindNote(QWidget *parent);

    // Shows `note` over the lower right corner of `area` (in the parent's coordinates) for a
    // moment, from now: a note shown again stays its moment anew.
    void Flash(const QString &note, const QRect &area);
    // The note shown, empty when none is.
    QString Note() const;
    // Keeps the note in the lower right corner of `area`.
    void PlaceIn(const QRect &area);

private:
    QLabel *text_;
    QTimer shown_;
};

} // namespace iniview
