#pragma once

#include "widgets/base/ControlFont.h"

#include <QString>
#include <QWidget>

// A one-line text on its parent's background. "&" marks the next character as a mnemonic: it
// is not shown and underlines that character; "&&" shows one "&". The text is plain, never
// rich text. With AutoSize the label sizes itself to its text, growing to the right.
class TLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
    Q_PROPERTY(int FontHeight READ FontHeight WRITE SetFontHeight)
    Q_PROPERTY(bool FontBold READ FontBold WRITE SetFontBold)

public:
    explicit TLabel(QWidget *parent = nullptr);

    const QString &Caption() const { return caption_; }
    void SetCaption(const QString &caption);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    const QString &FontName() const { return font_.Name(); }
    void SetFontName(const QString &name) { font_.SetName(name); }
    int FontHeight() const { return font_.Height(); }
    void SetFontHeight(int pixels) { font_.SetHeight(pixels); }
    bool FontBold() const { return font_.Bold(); }
    void SetFontBold(bool bold) { font_.SetBold(bold); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void adjust();

    QString caption_;
    bool autoSize_ = true;
    iniview::ControlFont font_ { *this };
};
