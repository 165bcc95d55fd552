// Without the MAINICON resource the application sets no icon, so the desktop shows its standard
// application icon.

#include "TestApplication.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>

#include <gtest/gtest.h>

namespace {

TEST(DefaultIcon, NoResourceLeavesWindowIconUnset)
{
    TestApplication();
    ASSERT_FALSE(QFile::exists(QStringLiteral(":/icons/MAINICON.png")));
    EXPECT_TRUE(QGuiApplication::windowIcon().isNull());
}

} // namespace
