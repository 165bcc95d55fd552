#pragma once

#include "widgets/base/ControlFont.h"
#include "widgets/frame/ControlClasses.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QScrollArea;

// A top-level window built from its stored form description: a Qt Designer file kept in the
// executable's resources as ":/forms/<class name>.ui". The description sets the window's
// settings by property name, creates its controls, binds each control to the form's property
// of the same name, and connects the handlers by name. The controls are made of the classes the
// form is given (ControlClasses).
//
// The controls sit on a client area that scrolls when the window is smaller than they are.
// Width and Height are the outer size of the window, frame included, in the normal state: a
// window the desktop shows maximised or minimised keeps that state, and gets its designed place
// and size once it is restored.
class TForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
    Q_PROPERTY(int FontHeight READ FontHeight WRITE SetFontHeight)
    Q_PROPERTY(int PixelsPerInch MEMBER pixelsPerInch_)
    Q_PROPERTY(int TextHeight MEMBER textHeight_)
    Q_PROPERTY(bool OldCreateOrder MEMBER oldCreateOrder_)

public:
    // A form whose description may name the control classes `controls`.
    explicit TForm(iniview::ControlClasses controls = {});

    // Reads the stored description of the form's most derived class (FormReader). Raises
    // EResNotFound "Resource <class> not found" when none is stored, and EReadError when it
    // cannot be read; the form is then to be discarded.
    void ReadDescription();
    // Emits OnCreate; the application calls it once the form is fully built.
    void DoCreate() { emit OnCreate(this); }

protected:
    // Called once the description is read and its controls are made, before OnCreate: a form
    // class sets up here what its description does not hold. Does nothing by default.
    virtual void Loaded() { }

public:
    // The control classes its description may name.
    const iniview::ControlClasses &Controls() const { return controls_; }
    // Where the controls live; it scrolls inside the window.
    QWidget *ClientArea() const { return client_; }

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString &caption) { setWindowTitle(caption); }
    int Left() const { return left_; }
    void SetLeft(int left);
    int Top() const { return top_; }
    void SetTop(int top);
    int Width() const { return width_; }
    void SetWidth(int width);
    int Height() const { return height_; }
    void SetHeight(int height);
    // The window's background colour. Text drawn on it takes the desktop's window-text colour
    // where that reaches a contrast of 4.5 to 1 against it, else black (LegibleText).
    QColor Color() const { return color_; }
    void SetColor(const QColor &color);
    const QString &FontName() const { return font_.Name(); }
    void SetFontName(const QString &name) { font_.SetName(name); }
    int FontHeight() const { return font_.Height(); }
    void SetFontHeight(int pixels) { font_.SetHeight(pixels); }

signals:
    void OnCreate(QObject *sender);
    // The window has closed; the application ends its loop when this is the main window.
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeWindow();
    void applyColour();
    void placeInFrame();
    void fitClientArea();

    iniview::ControlClasses controls_;
    QScrollArea *scroller_ = nullptr;
    QWidget *client_ = nullptr;
    // Until the description sets them, the font Qt gives a window.
    iniview::ControlFont font_ { *this, font().family(), font().pixelSize() };
    QColor color_;
    bool colourSet_ = false;
    int left_ = 0;
    int top_ = 0;
    int width_ = 320;
    int height_ = 240;
    int pixelsPerInch_ = 96;
    int textHeight_ = 13;
    bool oldCreateOrder_ = false;
    // The frame the window was last placed with, once framed.
    QSize placedFrame_;
};
