#pragma once

#include <QMessageBox>

namespace iniview {

// The box that shows a failure: the stop icon, plain text and a single OK button, modal to the
// whole application, centred over `over` when that is shown (else over the screen) and kept
// on the screen. A text longer than a line wraps where it may, and a path also after each
// "/" (anywhere in a name too wide for a line), so all of it can be read; text() is the text
// as given.
class ErrorBox : public QMessageBox
{
public:
    ErrorBox(QWidget *over, const QString &caption, const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showBreakable();
};

} // namespace iniview
