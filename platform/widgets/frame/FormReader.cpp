/*
 * Builds a form from XML in one forward pass: a reading method is entered on a start tag and
 * returns on that element's end tag, which is how the nested loops know where their parent ends.
 * Controls are made, named and bound as their tags are read, and the check for unbound components
 * runs when the form's widget closes. Tab stops and connections look controls up by name at once,
 * so they must follow the widgets they mention. A failure leaves as an exception, with nothing
 * rolled back.
 */
#include "widgets/frame/FormReader.h"

#include "core/failures/EReadError.h"
#include "widgets/frame/TForm.h"

#include <QColor>
#include <QIODevice>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QRect>
#include <QVariant>

namespace iniview {

namespace {

// A published component is a property of the form that points to a control; the control of
// its name fills it.
bool isComponent(const QMetaProperty &property)
{
    return property.metaType().flags() & QMetaType::PointerToQObject;
}

QString componentClass(const QMetaProperty &property)
{
    const QMetaObject *meta = property.metaType().metaObject();
    return meta ? QString::fromLatin1(meta->className()) : QString::fromLatin1(property.typeName());
}

} // namespace

void FormReader::Read(TForm &form, QIODevice &description)
{
    FormReader(form, description).readDocument();
}

FormReader::FormReader(TForm &form, QIODevice &description)
    : form_(form)
    , xml_(&description)
{ }

void FormReader::readDocument()
{
    if (!nextElement())
        fail(QStringLiteral("Not a form description"));
    if (xml_.name() != u"ui")
        fail(QStringLiteral("Not a form description: the root element is %1").arg(xml_.name()));
    // Each branch has to consume its element up to the end tag; stopping short would let the next
    // call take that inner end tag for the end of the root.
    while (nextElement()) {
        if (xml_.name() == u"widget")
            readForm();
        else if (xml_.name() == u"tabstops")
            readTabStops();
        else if (xml_.name() == u"connections")
            readConnections();
        else
            xml_.skipCurrentElement();
    }
    if (!formRead_)
        fail(QStringLiteral("The description holds no form widget"));
    // Whatever follows the root must still be well-formed, or the file is damaged.
    while (!xml_.atEnd())
        xml_.readNext();
    if (xml_.hasError())
        fail(xml_.errorString());
}

void FormReader::readForm()
{
    if (formRead_)
        fail(QStringLiteral("The description holds a second form widget"));
    formRead_ = true;
    form_.setObjectName(xml_.attributes().value(QLatin1String("name")).toString());
    // Properties go to the form itself but child controls go onto its client area; for a control
    // further down both are the same object.
    readWidgetContents(form_, *form_.ClientArea());
    checkComponentsBound();
}

void FormReader::readWidget(QWidget &parent)
{
    const QXmlStreamAttributes attributes = xml_.attributes();
    QWidget *control = makeControl(attributes.value(QLatin1String("class")).toString(), parent);
    // The name has to be set before bindComponent, which finds the form's property by it.
    control->setObjectName(attributes.value(QLatin1String("name")).toString());
    bindComponent(*control);
    readWidgetContents(*control, *control);
}

void FormReader::bindComponent(QWidget &control)
{
    const QMetaObject *meta = form_.metaObject();
    const int index = meta->indexOfProperty(control.objectName().toLatin1().constData());
    // A name that matches no property, or matches one holding a plain value such as a number,
    // leaves the control unbound without complaint.
    if (index < 0 || !isComponent(meta->property(index)))
        return;
    const QMetaProperty property = meta->property(index);
    // The control is passed as a plain QObject pointer, so Qt checks its real class while
    // converting to the property's type; a control of an unrelated class makes write return false.
    if (!property.write(&form_, QVariant::fromValue(static_cast<QObject *>(&control))))
        fail(QStringLiteral("Component %1 is a %2, not a %3")
                 .arg(control.objectName(), control.metaObject()->className(),
                     componentClass(property)));
}

// Checked once the form's controls are all made: a component left unbound would otherwise
// surface as a null control at the first event that uses it.
void FormReader::checkComponentsBound()
{
    const QMetaObject *meta = form_.metaObject();
    for (int index = 0; index < meta->propertyCount(); ++index) {
        const QMetaProperty property = meta->property(index);
        // isComponent is tested first, so ordinary properties are not read here. The index starts
        // at 0, which takes in inherited properties too.
        if (isComponent(property) && !property.read(&form_).value<QObject *>())
            fail(QStringLiteral("Component %1 of class %2 not found")
                     .arg(QString::fromLatin1(property.name()), componentClass(property)));
    }
}

// Properties and controls are taken in document order: a control's place in the focus chain
// and in the stacking order is the order of its creation.
void FormReader::readWidgetContents(QObject &target, QWidget &host)
{
    while (nextElement()) {
        if (xml_.name() == u"property")
            readProperty(target);
        else if (xml_.name() == u"widget")
            readWidget(host);
        else
            failUnsupported();
    }
}

void FormReader::readProperty(QObject &target)
{
    const QString name = xml_.attributes().value(QLatin1String("name")).toString();
    const QMetaObject *meta = target.metaObject();
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    // Writing an undeclared name would quietly add a dynamic property that nothing reads.
    if (index < 0)
        fail(QStringLiteral("Property %1 not found in %2").arg(name, meta->className()));
    const QMetaProperty property = meta->property(index);
    if (!nextElement())
        fail(QStringLiteral("Property %1 has no value").arg(name));
    // Copied because the element's name changes as soon as readValue moves the reader on, and the
    // failure message still needs it.
    const QString kind = xml_.name().toString();
    const QVariant value = readValue(property);
    if (!property.write(&target, value))
        fail(QStringLiteral("Property %1 cannot take a %2 value").arg(name, kind));
    // This step also moves past the value to the property's own end tag; a second value inside the
    // same property is refused.
    if (nextElement())
        failUnsupported();
}

QVariant FormReader::readValue(const QMetaProperty &property)
{
    const QStringView kind = xml_.name();
    if (kind == u"string")
        return text();
    if (kind == u"number")
        return readNumber();
    if (kind == u"bool") {
        const QString value = text().trimmed();
        if (value != u"true" && value != u"false")
            fail(QStringLiteral("Invalid bool \"%1\"").arg(value));
        return value == u"true";
    }
    if (kind == u"enum" || kind == u"set")
        return readEnumeration(property, kind == u"set");
    if (kind == u"color") {
        const QXmlStreamAttributes attributes = xml_.attributes();
        const bool opaque = !attributes.hasAttribute(QLatin1String("alpha"));
        // Starts from black, so a component left out stays 0: a lone red of 255 without alpha
        // gives opaque (255, 0, 0).
        QColor colour(0, 0, 0,
            opaque ? 255 : colourComponent(attributes.value(QLatin1String("alpha")).toString()));
        while (nextElement()) {
            if (xml_.name() == u"red")
                colour.setRed(colourComponent(text()));
            else if (xml_.name() == u"green")
                colour.setGreen(colourComponent(text()));
            else if (xml_.name() == u"blue")
                colour.setBlue(colourComponent(text()));
            else
                failUnsupported();
        }
        return colour;
    }
    if (kind == u"rect") {
        // moveLeft and moveTop shift the rectangle without resizing it, and setWidth and setHeight
        // keep its corner, so the four elements may come in any order. With x 10 and width 200 the
        // left edge is 10 and the right edge 209 either way.
        QRect area;
        while (nextElement()) {
            if (xml_.name() == u"x")
                area.moveLeft(readNumber());
            else if (xml_.name() == u"y")
                area.moveTop(readNumber());
            else if (xml_.name() == u"width")
                area.setWidth(readNumber());
            else if (xml_.name() == u"height")
                area.setHeight(readNumber());
            else
                failUnsupported();
        }
        return area;
    }
    failUnsupported();
}

int FormReader::readEnumeration(const QMetaProperty &property, bool set)
{
    const QString name = QString::fromLatin1(property.name());
    const QString value = text().trimmed();
    if (!property.isEnumType())
        fail(QStringLiteral("Property %1 takes no enumeration value").arg(name));
    const QMetaEnum enumeration = property.enumerator();
    int result = 0;
    // An enum's text is looked up as one key, so a "|" in it fails. For the set
    // "Qt::AlignLeft|Qt::AlignTop" the parts lose their qualifier, which is not compared with
    // anything, and 0x1 and 0x20 combine to 0x21.
    for (const QString &qualified : set ? value.split(u'|') : QStringList { value }) {
        const qsizetype scope = qualified.lastIndexOf(u"::");
        const QString key = (scope < 0 ? qualified : qualified.mid(scope + 2)).trimmed();
        bool ok = false;
        result |= enumeration.keyToValue(key.toLatin1().constData(), &ok);
        if (!ok)
            fail(QStringLiteral("Property %1 has no value %2").arg(name, key));
    }
    return result;
}

int FormReader::readNumber()
{
    const QString value = text().trimmed();
    bool ok = false;
    // Decimal only; an empty text, a fraction or a value beyond int's range such as 3000000000
    // clears ok.
    const int number = value.toInt(&ok);
    if (!ok)
        fail(QStringLiteral("Invalid number \"%1\"").arg(value));
    return number;
}

// QColor would take an out-of-range component as an invalid colour with a mere warning.
int FormReader::colourComponent(const QString &value)
{
    bool ok = false;
    const int component = value.trimmed().toInt(&ok);
    if (!ok || component < 0 || component > 255)
        fail(QStringLiteral("Invalid colour component \"%1\"").arg(value.trimmed()));
    return component;
}

void FormReader::readTabStops()
{
    QWidget *previous = nullptr;
    while (nextElement()) {
        if (xml_.name() != u"tabstop")
            failUnsupported();
        QWidget &next = find(text().trimmed());
        // For three stops the calls link first to second, then second to third; a list of one
        // makes no call.
        if (previous)
            QWidget::setTabOrder(previous, &next);
        previous = &next;
    }
}

void FormReader::readConnections()
{
    while (nextElement()) {
        if (xml_.name() != u"connection")
            failUnsupported();
        readConnection();
    }
}

void FormReader::readConnection()
{
    QString sender, signal, receiver, slot;
    while (nextElement()) {
        if (xml_.name() == u"sender")
            sender = text().trimmed();
        else if (xml_.name() == u"signal")
            signal = text().trimmed();
        else if (xml_.name() == u"receiver")
            receiver = text().trimmed();
        else if (xml_.name() == u"slot")
            slot = text().trimmed();
        else
            xml_.skipCurrentElement();
    }
    if (sender.isEmpty() || signal.isEmpty() || receiver.isEmpty() || slot.isEmpty())
        fail(QStringLiteral("A connection lacks its sender, signal, receiver or slot"));
    const QObject &from = find(sender);
    const QObject &to = find(receiver);
    const QMetaObject *fromMeta = from.metaObject();
    const QMetaObject *toMeta = to.metaObject();
    // Meta-objects store signatures in normalized form, so "valueChanged( int )" has to become
    // "valueChanged(int)" before the lookup can match.
    const int signalIndex
        = fromMeta->indexOfSignal(QMetaObject::normalizedSignature(qPrintable(signal)).constData());
    if (signalIndex < 0)
        fail(QStringLiteral("Signal %1 not found in %2").arg(signal, fromMeta->className()));
    const int slotIndex
        = toMeta->indexOfSlot(QMetaObject::normalizedSignature(qPrintable(slot)).constData());
    if (slotIndex < 0)
        fail(QStringLiteral("Slot %1 not found in %2").arg(slot, toMeta->className()));
    const QMetaMethod signalMethod = fromMeta->method(signalIndex);
    const QMetaMethod slotMethod = toMeta->method(slotIndex);
    // A slot may take fewer arguments than the signal sends, so clicked(bool) fits close();
    // differing argument types fail.
    if (!QMetaObject::checkConnectArgs(signalMethod, slotMethod))
        fail(QStringLiteral("Slot %1 does not fit signal %2").arg(slot, signal));
    // A connection listed twice is made twice, and the slot then runs twice for each signal.
    QObject::connect(&from, signalMethod, &to, slotMethod);
}

QWidget *FormReader::makeControl(const QString &className, QWidget &parent)
{
    if (QWidget *control = form_.Controls().Make(className, parent))
        return control;
    fail(QStringLiteral("Class %1 not found").arg(className));
}

QWidget &FormReader::find(const QString &name)
{
    if (!name.isEmpty()) {
        // The form is compared first because findChild searches below the client area and would
        // not return the form. The search is recursive, so nested controls are found as well.
        if (form_.objectName() == name)
            return form_;
        if (auto *control = form_.ClientArea()->findChild<QWidget *>(name))
            return *control;
    }
    fail(name.isEmpty() ? QStringLiteral("Object name missing")
                        : QStringLiteral("Object %1 not found").arg(name));
}

// A well-formedness error surfaces at the first read past it, so every step down the document
// goes through here and stops the reading there.
bool FormReader::nextElement()
{
    // False means the end tag of the enclosing element was reached, which ends the callers' loops;
    // the check below tells it apart from an error.
    const bool found = xml_.readNextStartElement();
    if (xml_.hasError())
        fail(xml_.errorString());
    return found;
}

QString FormReader::text()
{
    // A child element inside the text counts as an error here. On success the reader rests on the
    // end tag, ready for the next sibling.
    QString value = xml_.readElementText();
    if (xml_.hasError())
        fail(xml_.errorString());
    return value;
}

void FormReader::fail(const QString &reason)
{
    // The reason goes in last because it may quote text from the description: a "%1" in it would
    // otherwise be filled by a later arg.
    throw EReadError(QStringLiteral("Error reading form %1 at line %2: %3")
                         .arg(QString::fromLatin1(form_.metaObject()->className()))
                         .arg(xml_.lineNumber())
                         .arg(reason)
                         .toStdString());
}

void FormReader::failUnsupported()
{
    fail(QStringLiteral("Element %1 is not supported here").arg(xml_.name()));
}

} // namespace iniview
