#pragma once

#include <QPushButton>

// A push button with its own font, that is neither the window's default nor its cancel
// button. A click emits OnClick with the button as sender; a failure escaping the handler goes
// to the exception display.
class TButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(QString FontName MEMBER fontName_ WRITE SetFontName)
    Q_PROPERTY(int FontHeight MEMBER fontHeight_ WRITE SetFontHeight)
    Q_PROPERTY(bool FontBold MEMBER fontBold_ WRITE SetFontBold)

public:
    explicit TButton(QWidget *parent = nullptr);

    void SetFontName(const QString &name);
    void SetFontHeight(int pixels);
    void SetFontBold(bool bold);

signals:
    void OnClick(QObject *sender);

private:
    void applyFont();

    QString fontName_;
    int fontHeight_ = 0;
    bool fontBold_ = false;
};
