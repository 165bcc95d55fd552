#pragma once

#include "widgets/base/ControlFont.h"

#include <QPushButton>

// A push button with its own font, that is neither the window's default nor its cancel
// button. A click emits OnClick with the button as sender; a failure escaping the handler goes
// to the exception display.
class TButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
    Q_PROPERTY(int FontHeight READ FontHeight WRITE SetFontHeight)
    Q_PROPERTY(bool FontBold READ FontBold WRITE SetFontBold)

public:
    explicit TButton(QWidget *parent = nullptr);

    const QString &FontName() const { return font_.Name(); }
    void SetFontName(const QString &name) { font_.SetName(name); }
    int FontHeight() const { return font_.Height(); }
    void SetFontHeight(int pixels) { font_.SetHeight(pixels); }
    bool FontBold() const { return font_.Bold(); }
    void SetFontBold(bool bold) { font_.SetBold(bold); }

signals:
    void OnClick(QObject *sender);

private:
    iniview::ControlFont font_ { *this };
};
