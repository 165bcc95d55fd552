#pragma once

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
    Q_PROPERTY(QString FontName MEMBER fontName_ WRITE SetFontName)
    Q_PROPERTY(int FontHeight MEMBER fontHeight_ WRITE SetFontHeight)
    Q_PROPERTY(bool FontBold MEMBER fontBold_ WRITE SetFontBold)

public:
    explicit TLabel(QWidget *parent = nullptr);

    const QString &Caption() const { return caption_; }
    void SetCaption(const QString &caption);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    void SetFontName(const QString &name);
    void SetFontHeight(int pixels);
    void SetFontBold(bool bold);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyFont();
    void adjust();

    QString caption_;
    bool autoSize_ = true;
    QString fontName_;
    int fontHeight_ = 0;
    bool fontBold_ = false;
};
