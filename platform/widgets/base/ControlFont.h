#pragma once

#include <QString>

class QWidget;

namespace iniview {

// A control's own font as its form description stores it: a font name, a character height
// in pixels and whether it is bold. Each change gives the control that font at once: the
// named font, or any sans-serif font when it is missing; the height only when above 0.
class ControlFont
{
public:
    // Settings for `control` that start as `name` and `pixels`, not bold; nothing is applied
    // until one of them is set.
    explicit ControlFont(QWidget &control, QString name = QString(), int pixels = 0);

    const QString &Name() const { return name_; }
    void SetName(const QString &name);
    int Height() const { return height_; }
    void SetHeight(int pixels);
    bool Bold() const { return bold_; }
    void SetBold(bool bold);

private:
    void apply() const;

    QWidget &control_;
    QString name_;
    int height_;
    bool bold_ = false;
};

} // namespace iniview
