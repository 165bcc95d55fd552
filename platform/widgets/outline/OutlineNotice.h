#pragma once

#include <QLabel>
#include <QString>

namespace iniview {

// A one-line notice floating over the upper right corner of an outline's rows, in the manner
// of its find field: it covers what is there, moves nothing and takes no focus. Screen readers
// see it as a label with its text, shown when it appears.
class OutlineNotice : public QLabel
{
    Q_OBJECT

public:
    explicit OutlineNotice(QWidget *parent);

    // Shows `text` over the upper right corner of `area` (in the parent's coordinates).
    void Show(const QString &text, const QRect &area);
    // The text shown, empty while hidden.
    QString Text() const;
    // Keeps the notice in the upper right corner of `area`.
    void PlaceIn(const QRect &area);
};

} // namespace iniview
