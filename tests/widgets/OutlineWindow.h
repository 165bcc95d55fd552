#pragma once

// An outline control in a window with a button after it, and the steps of the find cases:
// keys to the control or to its find field, and text typed in the field.

#include "OutlineTesting.h"
#include "widgets/outline/OutlineFindField.h"
#include "widgets/outline/TOutline.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>

namespace iniview::testing {

// Items: 0 f.ini, 1 [Alpha], 2 key=one, 3 name=Two, 4 [Бета] (UTF-8), 5 путь=C:\ (Windows-1251),
// 6 [gamma], 7 KEY=three.
inline const Strings sample
    = { "f.ini", "\t[Alpha]", "\t\tkey=one", "\t\tname=Two", "\t[\xD0\x91\xD0\xB5\xD1\x82\xD0\xB0]",
          "\t\t\xEF\xF3\xF2\xFC=C:\\", "\t[gamma]", "\t\tKEY=three" };

// An outline in a window with a button after it, so focus has somewhere else to be.
struct Window
{
    explicit Window(const Strings &lines)
    {
        auto *layout = new QVBoxLayout(&window);
        outline = new TOutline;
        outline->SetStyle(TOutline::otOwnerDraw);
        outline->SetOutlineStyle(TOutline::osPlusMinusText);
        layout->addWidget(outline);
        layout->addWidget(new QPushButton("b"));
        window.resize(400, 300);
        outline->SetLines(listOf(lines));
        window.show();
        QApplication::setActiveWindow(&window);
        outline->setFocus();
    }

    OutlineFindField &field() const { return *outline->FindField(); }
    // Until every search and count under way has reported.
    void settle() const
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !outline->Searching(); }, 20000));
        QApplication::processEvents();
    }
    std::string current() const
    {
        const OutlineTree &tree = outline->Tree();
        if (tree.RowCount() == 0)
            return "(empty)";
        return std::string(tree.Text(tree.ItemAtRow(outline->CurrentRow())));
    }

    QWidget window;
    TOutline *outline;
};

inline bool press(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    const QString &text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// A step of a find case: keys to the control or to the find field, or text typed in the field.
struct Step
{
    enum { control, field, typed } to;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text = {};
};

inline const Step openFind { Step::control, Qt::Key_F, Qt::ControlModifier },
    enter { Step::field, Qt::Key_Return },
    shiftEnter { Step::field, Qt::Key_Return, Qt::ShiftModifier }, f3 { Step::field, Qt::Key_F3 },
    shiftF3 { Step::field, Qt::Key_F3, Qt::ShiftModifier }, escape { Step::field, Qt::Key_Escape },
    f3OnControl { Step::control, Qt::Key_F3 },
    shiftF3OnControl { Step::control, Qt::Key_F3, Qt::ShiftModifier };

inline Step typed(const QString &text)
{
    return { Step::typed, Qt::Key_unknown, Qt::NoModifier, text };
}

inline void run(Window &w, const Step &step)
{
    if (step.to == Step::control) {
        press(w.outline, step.key, step.modifiers);
    } else if (step.to == Step::field) {
        press(w.field().Line(), step.key, step.modifiers);
    } else {
        for (const QChar c : step.text)
            press(w.field().Line(), Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
    w.settle();
}

} // namespace iniview::testing
