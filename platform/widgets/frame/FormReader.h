#pragma once

#include <QString>
#include <QXmlStreamReader>

class QIODevice;
class QMetaProperty;
class QObject;
class QVariant;
class QWidget;
class TForm;

namespace iniview {

// Reads a form description (the subset of the Qt Designer format our forms use) into an
// existing form:
// - the top-level <widget> is the form itself: its name becomes the form's object name and
//   its <property> elements are written to the form by name;
// - each <widget> inside it is a control of one of the form's classes (TForm::Controls),
//   created on the form's client area (or on the enclosing control) in document order, named,
//   and given its properties; a control whose name is that of a property of the form pointing
//   to a control (a published component) is written to that property, and every published
//   component must be so bound by the end of the form's widget;
// - property values are <number>, <string>, <bool>, <color> (<red>, <green>, <blue>, an
//   optional alpha attribute), <rect> (<x>, <y>, <width>, <height>), <enum> and <set> (keys of
//   the property's enumeration, each optionally qualified as "Class::key", a set's joined by
//   "|");
// - <tabstops> sets the tab order of the named controls as listed;
// - <connections> connects each sender's signal to the receiver's slot, found by their
//   signatures; objects are found by name, the form's own included.
// Other elements directly under <ui> or in a <connection> (<class>, <resources>, <hints>)
// build nothing and are skipped; anywhere else an element outside this subset is a failure.
class FormReader
{
public:
    // Reads from `description`, which must be open for reading and stay so for the call; the
    // form owns every control made. Raises EReadError "Error reading form <class> at line <n>:
    // <reason>" (<class> being the form's class) when the description is not well-formed XML,
    // is not a form description, names a class, property, value, object, signal or slot
    // that does not exist, binds a component to a control of another class, or leaves a
    // published component unbound; the form then holds the controls made before the failure and is
    // to be discarded.
    static void Read(TForm &form, QIODevice &description);

private:
    FormReader(TForm &form, QIODevice &description);

    void readDocument();
    void readForm();
    void readWidget(QWidget &parent);
    void readWidgetContents(QObject &target, QWidget &host);
    void bindComponent(QWidget &control);
    void checkComponentsBound();
    void readProperty(QObject &target);
    QVariant readValue(const QMetaProperty &property);
    int readEnumeration(const QMetaProperty &property, bool set);
    int readNumber();
    int colourComponent(const QString &value);
    void readTabStops();
    void readConnections();
    void readConnection();
    QWidget *makeControl(const QString &className, QWidget &parent);
    QWidget &find(const QString &name);
    bool nextElement();
    QString text();
    [[noreturn]] void fail(const QString &reason);
    [[noreturn]] void failUnsupported();

    TForm &form_;
    QXmlStreamReader xml_;
    bool formRead_ = false;
};

} // namespace iniview
