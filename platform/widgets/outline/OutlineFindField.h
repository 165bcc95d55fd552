#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;

namespace iniview {

// The small find field of an outline: a line for the text and a note of where the search
// stands ("3 из 120", a wrap, nothing found). It floats over the lower right corner of the
// widget it is placed on, covering what is there and moving nothing. Its keys (the next match,
// the one before, closing it) are the find field's rows of the binding table. It never takes
// the focus by Tab, so the focus chain around it stays as it was.
class OutlineFindField : public QFrame
{
    Q_OBJECT

public:
    explicit OutlineFindField(QWidget *parent);

    // Shows the field with `text` in it, selected, and gives it the focus.
    void Open(const QString &text);
    QString Text() const;
    QLineEdit *Line() const { return line_; }
    // The note beside the text, also the line's accessible description.
    void SetNote(const QString &note);
    QString Note() const;
    // Gives the note a fixed room as wide as the widest of `notes`, so that the field keeps its
    // width (and its place) whatever note it shows among them.
    void SetNoteRoom(const QStringList &notes);
    // Marks the text as not found (the base tinted towards red) or clears the mark.
    void SetNotFound(bool notFound);
    bool NotFound() const { return notFound_; }
    // Puts the field in the lower right corner of `area` (in the parent's coordinates), also
    // whenever its note changes its size.
    void PlaceIn(const QRect &area);

signals:
    void Edited(const QString &text);
    void Next();
    void Previous();
    void Closed();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void tint();

    QLineEdit *line_;
    QLabel *note_;
    QRect area_;
    bool notFound_ = false;
};

} // namespace iniview
