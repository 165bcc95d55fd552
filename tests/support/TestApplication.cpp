/*
 * Makes the TApplication before the first test and destroys it after the last, through a
 * GoogleTest environment registered during static initialisation. TestApplication() dereferences a
 * null pointer outside that span, so static initialisers must not call it.
 */
#include "TestApplication.h"

#include "widgets/frame/TApplication.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace iniview;

namespace {

std::unique_ptr<TApplication> application;

class TestApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Static, because Qt needs argc and argv to stay valid as long as the application lives.
        static int argc = 1;
        static char name[] = "iniview-tests";
        static char *argv[] = { name, nullptr };
        application = std::make_unique<TApplication>(argc, argv);
        // Tests drive Qt's own widget dialog, whatever platform theme the desktop has.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }
    void TearDown() override { application.reset(); }
};

// GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment *const environment
    = ::testing::AddGlobalTestEnvironment(new TestApplicationEnvironment);

} // namespace

TApplication &TestApplication()
{
    return *application;
}
