#pragma once

#include <QMetaObject>
#include <QStringView>

#include <vector>

class QWidget;

namespace iniview {

// The control classes a form's description may name, each known by its class name. A form is
// given the classes it is made of, so the reader of its description knows none of them.
class ControlClasses
{
public:
    // No classes: a description naming any control fails.
    ControlClasses() = default;

    // The classes T..., each a QWidget with Q_OBJECT and a constructor taking its parent.
    template<class... T> static ControlClasses Of()
    {
        ControlClasses classes;
        (classes.classes_.push_back(
             { &T::staticMetaObject, [](QWidget *parent) -> QWidget * { return new T(parent); } }),
            ...);
        return classes;
    }

    // A new control of the class named `className`, a child of `parent`; null when no class of
    // that name is listed.
    QWidget *Make(QStringView className, QWidget &parent) const;

private:
    struct Class
    {
        const QMetaObject *meta;
        QWidget *(*make)(QWidget *parent);
    };

    std::vector<Class> classes_;
};

} // namespace iniview
