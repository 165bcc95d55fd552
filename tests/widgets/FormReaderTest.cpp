/*
 * Feeds small XML form descriptions to FormReader and checks the form that results, or the exact
 * failure message. The descriptions are built as strings by describe() and go through read() into
 * one of three forms, which differ in the control classes they allow and in whether they publish a
 * component. The successful cases follow a description's parts: property values, created controls,
 * bound components, tab order and connections. The failing cases sit in one table, where each row
 * pairs a description with the line and reason it must be refused with.
 */
#include "widgets/frame/FormReader.h"
#include "QtPrinters.h"
#include "TestApplication.h"
#include "core/failures/EReadError.h"
#include "widgets/controls/TButton.h"
#include "widgets/controls/TLabel.h"
#include "widgets/controls/TOpenDialog.h"
#include "widgets/frame/TForm.h"
#include "widgets/outline/TOutline.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <string>

using namespace iniview;

namespace {

// The control classes the test forms are made of.
ControlClasses controlClasses()
{
    // A description can only name controls from this list; QPushButton is left out, and a case
    // below relies on its being refused.
    return ControlClasses::Of<TButton, TLabel, TOpenDialog, TOutline>();
}

// A form with a set-valued property, handlers to connect to and a signal of its own.
class TTestForm : public TForm
{
    Q_OBJECT
    Q_PROPERTY(TSides Sides READ Sides WRITE SetSides)

public:
    TTestForm()
        : TForm(controlClasses())
    { }

    // The values are single bits, so they combine without overlap: sdLeft|sdRight is 1 | 4 = 5.
    // Q_FLAG puts the key names into the meta-object, where a set written as text can be looked
    // up.
    enum TSide { sdLeft = 1, sdTop = 2, sdRight = 4 };
    Q_DECLARE_FLAGS(TSides, TSide)
    Q_FLAG(TSides)

    TSides Sides() const { return sides_; }
    void SetSides(TSides sides) { sides_ = sides; }
    // The slots below log here, so a test sees which connections fired, for which sender and in
    // what order.
    QStringList calls;

public slots:
    void Clicked(QObject *sender) { calls << "Clicked " + sender->objectName(); }
    void Created(QObject *sender) { calls << "Created " + sender->objectName(); }
    // Its int cannot take the QObject* that OnClick sends, which makes it the slot that exists but
    // does not fit.
    void TakesNumber(int) { }

signals:
    void Pinged();

private:
    TSides sides_;
};
// Without these operators, sdLeft | sdRight would be a plain int and not a TSides.
Q_DECLARE_OPERATORS_FOR_FLAGS(TTestForm::TSides)

// A form with a published component, which its description must bind.
class TBoundForm : public TForm
{
    Q_OBJECT
    Q_PROPERTY(TButton *Button1 MEMBER Button1)

public:
    TBoundForm()
        : TForm(controlClasses())
    { }

    // MEMBER lets the meta-object read and write this pointer without accessors. It stays null
    // until a description with a TButton of the same name is read.
    TButton *Button1 = nullptr;
};

// A form made of buttons alone.
class TButtonsForm : public TForm
{
    Q_OBJECT

public:
    // With TButton alone allowed, a TLabel that the other forms accept must fail here.
    TButtonsForm()
        : TForm(ControlClasses::Of<TButton>())
    { }
};

// Reads `description` into `form`. An EReadError passes through to the caller, which failureOf()
// uses to get at the message.
void read(TForm &form, const std::string &description)
{
    QByteArray bytes = QByteArray::fromStdString(description);
    // The buffer works on `bytes` itself and not on a copy, so `bytes` is declared first and
    // outlives it.
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    FormReader::Read(form, device);
}

// A description of a TTestForm named Form: `inside` goes on line 3 within the form's widget,
// `after` on line 5 behind it.
std::string describe(const std::string &inside, const std::string &after = "")
{
    return "<ui version=\"4.0\">\n"
           "<widget class=\"TTestForm\" name=\"Form\">\n"
        + inside + "\n</widget>\n" + after + "\n</ui>\n";
}

// Gives the message of the EReadError that reading raises, or a fixed text when there is none, so
// success and failure can both be compared as strings. Each call makes a new form, so nothing from
// a failed read reaches the next case. The application comes first because Qt widgets cannot be
// made without one.
template<typename Form = TTestForm> std::string failureOf(const std::string &description)
{
    TestApplication();
    Form form;
    try {
        read(form, description);
    } catch (const EReadError &failure) {
        return failure.Message();
    }
    return "(read without failure)";
}

TEST(FormReader, WritesEveryKindOfValueToItsPropertyInDocumentOrder)
{
    TestApplication();
    TTestForm form;
    // Values appear in their permitted variations: enumeration keys with and without a scope, a
    // bool padded with spaces, an XML entity and a lone backslash. Caption and FontBold are given
    // twice, and FontBold goes from false to true, so keeping the first value would show.
    read(form, describe(R"(<property name="Caption"><string>first</string></property>
<property name="Left"><number>-12</number></property>
<property name="Color"><color alpha="128"><red>166</red><green>202</green><blue>240</blue></color></property>
<property name="OldCreateOrder"><bool>true</bool></property>
<property name="Sides"><set>TTestForm::sdLeft|sdRight</set></property>
<property name="Caption"><string notr="true">Полный путь &amp; \</string></property>
<widget class="TOutline" name="Outline1">
 <property name="Style"><enum>TOutline::otOwnerDraw</enum></property>
 <property name="OutlineStyle"><enum>osTreeText</enum></property>
 <property name="geometry"><rect><x>3</x><y>40</y><width>681</width><height>385</height></rect></property>
</widget>
<widget class="TButton" name="Button1">
 <property name="FontBold"><bool> false </bool></property>
 <property name="FontBold"><bool>true</bool></property>
</widget>)"));
    const auto *outline = form.findChild<TOutline *>("Outline1");
    const auto *button = form.findChild<TButton *>("Button1");
    // The table below holds these pointers and reads through them, so a missing control has to end
    // the test here.
    ASSERT_TRUE(outline && button);

    const struct
    {
        // The object is kept as a plain QObject and read by property name, so one loop serves the
        // form and its controls alike.
        const QObject *object;
        const char *property;
        QVariant value;
    } cases[] = {
        { &form, "Caption", QString::fromUtf8("Полный путь & \\") }, // the later one counts
        { &form, "Left", -12 },
        { &form, "Color", QColor(166, 202, 240, 128) },
        { &form, "OldCreateOrder", true },
        { outline, "Style", QVariant::fromValue(TOutline::otOwnerDraw) },
        { outline, "OutlineStyle", QVariant::fromValue(TOutline::osTreeText) },
        { outline, "geometry", QRect(3, 40, 681, 385) },
        { button, "FontBold", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(c.object->property(c.property), c.value);
    }
    // Read through the typed accessors: the set must hold 1 | 4 = 5, and FontBold must have
    // reached the button's actual font.
    EXPECT_EQ(form.Sides(), TTestForm::sdLeft | TTestForm::sdRight);
    EXPECT_TRUE(button->font().bold());
    // A colour without alpha is opaque.
    read(form,
        describe(
            R"(<property name="Color"><color><red>1</red><green>2</green><blue>3</blue></color></property>)"));
    // This is the same form, whose colour had alpha 128 from the first description, so 255 shows
    // that the old alpha is not kept.
    EXPECT_EQ(form.Color(), QColor(1, 2, 3, 255));
}

TEST(FormReader, CreatesNamedControlsInDocumentOrderOnTheClientArea)
{
    TestApplication();
    TTestForm form;
    read(form, describe(R"(<widget class="TLabel" name="Label1"/>
<widget class="TOutline" name="Outline1"/>
<widget class="TButton" name="Button1"><widget class="TLabel" name="Inner"/></widget>
<widget class="TOpenDialog" name="OpenDialog1"/>)"));
    EXPECT_EQ(form.objectName(), "Form");

    QStringList made;
    // children() lists direct children in the order they were added, so Inner is absent here and
    // looked up separately below. The comparison is exact: any further object placed on the client
    // area, even one that is not a widget, would fail it.
    for (const QObject *child : form.ClientArea()->children())
        made << QString::fromLatin1(child->metaObject()->className()) + " " + child->objectName();
    EXPECT_EQ(made,
        (QStringList {
            "TLabel Label1", "TOutline Outline1", "TButton Button1", "TOpenDialog OpenDialog1" }));
    // A control inside a control is made on it.
    const auto *inner = form.findChild<TLabel *>("Inner");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->parent(), form.findChild<TButton *>("Button1"));
}

// The tab stops in the order Tab reaches them, starting at `first`, around to it again.
QStringList tabCycle(QWidget *first)
{
    // `first` must not be null, and it is listed whatever its focus policy.
    QStringList names { first->objectName() };
    // Qt's focus chain is a ring, so the walk ends by coming back to `first`.
    for (QWidget *at = first->nextInFocusChain(); at != first; at = at->nextInFocusChain()) {
        // The ring also links widgets that Tab passes over, so only those with the TabFocus bit
        // are named.
        if (at->focusPolicy() & Qt::TabFocus)
            names << at->objectName();
    }
    return names;
}

TEST(FormReader, BindsEachPublishedComponentToTheControlOfItsName)
{
    TestApplication();
    TBoundForm form;
    read(form, describe(R"(<widget class="TButton" name="Button1"/>)"));
    EXPECT_EQ(form.Button1, form.findChild<TButton *>("Button1"));
    // Needed beside the comparison above, which would also hold if the control were missing and
    // both pointers were null.
    EXPECT_NE(form.Button1, nullptr);
}

TEST(FormReader, TabStopsOrderTheFocusChainAsListed)
{
    TestApplication();
    TTestForm form;
    // The listed order C, B, A differs from the order of creation, so an ignored list would show
    // as A, B, C. The spaces around B must not count as part of the name.
    read(form,
        describe(
            R"(<widget class="TButton" name="A"/><widget class="TButton" name="B"/><widget class="TButton" name="C"/>)",
            "<tabstops><tabstop>C</tabstop><tabstop> B </tabstop><tabstop>A</tabstop></tabstops>"));
    auto *a = form.findChild<TButton *>("A");
    // tabCycle() dereferences its argument at once.
    ASSERT_TRUE(a);
    // Made A, B, C; the tab stops turn the cycle round.
    EXPECT_EQ(tabCycle(a), (QStringList { "A", "C", "B" }));
}

TEST(FormReader, ConnectsSignalsToSlotsOfObjectsFoundByName)
{
    TestApplication();
    TTestForm form;
    // Designer's bookkeeping (<class>, <resources>, <hints>) is read past.
    read(form, R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>TTestForm</class>
 <widget class="TTestForm" name="Form">
  <widget class="TButton" name="Button1"/>
  <widget class="TButton" name="Button2"/>
 </widget>
 <resources/>
 <connections>
  <connection>
   <sender>Form</sender><signal>OnCreate(QObject*)</signal>
   <receiver>Form</receiver><slot>Created(QObject*)</slot>
  </connection>
  <connection>
   <sender>Button2</sender><signal> OnClick( QObject * ) </signal>
   <receiver>Form</receiver><slot>Clicked(QObject *)</slot>
   <hints><hint type="sourcelabel"><x>10</x><y>20</y></hint></hints>
  </connection>
 </connections>
</ui>)");
    // Button1 has no connection, so its click must leave no entry in `calls`.
    form.findChild<TButton *>("Button1")->click();
    form.findChild<TButton *>("Button2")->click();
    // OnCreate is raised here and not by reading: had read() raised it, "Created Form" would come
    // before the click in the list.
    form.DoCreate();
    EXPECT_EQ(form.calls, (QStringList { "Clicked Button2", "Created Form" }));
}

TEST(FormReader, MakesControlsOnlyOfTheClassesTheFormIsGiven)
{
    const std::string button = R"(<widget class="TButton" name="Button1"/>)";
    // The button is read alone first, so the failure that follows can only come from the added
    // label. The description still names the class TTestForm, while the failure names
    // TButtonsForm, the class of the form read into.
    EXPECT_EQ(failureOf<TButtonsForm>(describe(button)), "(read without failure)");
    EXPECT_EQ(failureOf<TButtonsForm>(describe(button + R"(<widget class="TLabel" name="L"/>)")),
        "Error reading form TButtonsForm at line 3: Class TLabel not found");
}

TEST(FormReader, FailsOnWhatItCannotReadWithTheLineAndTheReason)
{
    // The start that the expected messages share, up to the line number. It names the class of the
    // form object, so it depends on which form a row is read into.
    const auto prefix = [](bool bound) {
        return std::string("Error reading form ") + (bound ? "TBoundForm" : "TTestForm")
            + " at line ";
    };
    const std::string button = R"(<widget class="TButton" name="Button1"/>)";
    const auto connection = [](const char *sender, const char *signal, const char *slot) {
        return std::string("<connections><connection><sender>") + sender + "</sender><signal>"
            + signal + "</signal><receiver>Form</receiver><slot>" + slot
            + "</slot></connection></connections>";
    };
    const struct
    {
        const char *name;
        std::string description;
        // The message from the line number on; prefix() supplies what comes before it.
        std::string failure;
        // Defaults to false, so only the rows for TBoundForm at the end of the table need to give
        // it.
        bool bound = false; // read into a TBoundForm

    } cases[] = {
        { "empty", "", "1: Premature end of document." },
        { "tags that do not match",
            describe("<property name=\"Left\"><number>1</numbr></property>"),
            "3: Opening and ending tag mismatch." },
        { "cut short", "<ui>\n<widget class=\"TTestForm\" name=\"Form\">\n<property name=\"Left\">",
            "3: Premature end of document." },
        { "content after the root", describe("") + "<ui/>",
            "7: Extra content at end of document." },
        { "other root", "<form/>", "1: Not a form description: the root element is form" },
        { "no form widget", "<ui>\n<class>TTestForm</class>\n</ui>",
            "3: The description holds no form widget" },
        { "two form widgets", "<ui><widget name=\"A\"/>\n<widget name=\"B\"/></ui>",
            "2: The description holds a second form widget" },
        { "unknown class", describe("<widget class=\"QPushButton\" name=\"Button1\"/>"),
            "3: Class QPushButton not found" },
        { "unknown property", describe("<property name=\"Colour\"><number>1</number></property>"),
            "3: Property Colour not found in TTestForm" },
        { "dynamic property",
            describe("<widget class=\"TButton\" name=\"Button1\">"
                     "<property name=\"Tag\" stdset=\"0\"><number>1</number></property></widget>"),
            "3: Property Tag not found in TButton" },
        { "property without value", describe("<property name=\"Left\"></property>"),
            "3: Property Left has no value" },
        { "two values",
            describe("<property name=\"Left\"><number>1</number><number>2</number></property>"),
            "3: Element number is not supported here" },
        { "value kind not read",
            describe("<property name=\"Left\"><double>1.5</double></property>"),
            "3: Element double is not supported here" },
        { "element in a widget", describe("<layout class=\"QVBoxLayout\"/>"),
            "3: Element layout is not supported here" },
        { "not a number", describe("<property name=\"Left\"><number>12px</number></property>"),
            "3: Invalid number \"12px\"" },
        { "not a bool", describe("<property name=\"OldCreateOrder\"><bool>1</bool></property>"),
            "3: Invalid bool \"1\"" },
        { "element in a number",
            describe("<property name=\"Left\"><number><x/></number></property>"),
            "3: Expected character data." },
        { "colour out of range",
            describe("<property name=\"Color\"><color><red>256</red></color></property>"),
            "3: Invalid colour component \"256\"" },
        { "alpha out of range",
            describe(
                "<property name=\"Color\"><color alpha=\"-1\"><red>0</red></color></property>"),
            "3: Invalid colour component \"-1\"" },
        { "element in a rectangle",
            describe("<property name=\"geometry\"><rect><left>1</left></rect></property>"),
            "3: Element left is not supported here" },
        { "unknown key",
            describe("<property name=\"Sides\"><set>TTestForm::sdLeft|sdBottom</set></property>"),
            "3: Property Sides has no value sdBottom" },
        { "key of another enumeration",
            describe("<widget class=\"TOutline\" name=\"O\"><property name=\"Style\">"
                     "<enum>TOutline::osTreeText</enum></property></widget>"),
            "3: Property Style has no value osTreeText" },
        { "key for a number", describe("<property name=\"Left\"><enum>sdLeft</enum></property>"),
            "3: Property Left takes no enumeration value" },
        { "value of the wrong type",
            describe("<property name=\"Left\"><string>left</string></property>"),
            "3: Property Left cannot take a string value" },
        { "unknown tab stop", describe(button, "<tabstops><tabstop>Button2</tabstop></tabstops>"),
            "5: Object Button2 not found" },
        { "empty tab stop", describe(button, "<tabstops><tabstop/></tabstops>"),
            "5: Object name missing" },
        { "element in tab stops", describe(button, "<tabstops><widget/></tabstops>"),
            "5: Element widget is not supported here" },
        { "unknown sender",
            describe(button, connection("Button2", "OnClick(QObject*)", "Clicked(QObject*)")),
            "5: Object Button2 not found" },
        { "unknown signal",
            describe(button, connection("Button1", "OnPress(QObject*)", "Clicked(QObject*)")),
            "5: Signal OnPress(QObject*) not found in TButton" },
        { "slot as signal",
            describe(button, connection("Form", "Clicked(QObject*)", "Created(QObject*)")),
            "5: Signal Clicked(QObject*) not found in TTestForm" },
        { "unknown slot",
            describe(button, connection("Button1", "OnClick(QObject*)", "Click(QObject*)")),
            "5: Slot Click(QObject*) not found in TTestForm" },
        { "signal as slot",
            describe(button, connection("Button1", "OnClick(QObject*)", "Pinged()")),
            "5: Slot Pinged() not found in TTestForm" },
        { "slot that does not fit",
            describe(button, connection("Button1", "OnClick(QObject*)", "TakesNumber(int)")),
            "5: Slot TakesNumber(int) does not fit signal OnClick(QObject*)" },
        { "connection without slot",
            describe(button,
                "<connections><connection><sender>Button1</sender><signal>OnClick(QObject*)</"
                "signal>"
                "<receiver>Form</receiver></connection></connections>"),
            "5: A connection lacks its sender, signal, receiver or slot" },
        { "element in connections", describe(button, "<connections><hint/></connections>"),
            "5: Element hint is not supported here" },
        // TBoundForm's Button1 must be bound.
        { "unbound component", describe(R"(<widget class="TButton" name="Button2"/>)"),
            "4: Component Button1 of class TButton not found", true },
        { "component of another class", describe(R"(<widget class="TLabel" name="Button1"/>)"),
            "3: Component Button1 is a TLabel, not a TButton", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The whole message is compared, so a change of wording in the reader has to be made in
        // the table too. A description that reads without failure also fails its row, because
        // failureOf() then gives its fixed text.
        EXPECT_EQ(c.bound ? failureOf<TBoundForm>(c.description) : failureOf(c.description),
            prefix(c.bound) + c.failure);
    }
}

} // namespace

#include "FormReaderTest.moc"
