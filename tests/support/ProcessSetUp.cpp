// What the viewer's application frame sets up once for the process, done here before the
// first test: the core's test programs have no frame, and their loads take leases that a
// writer's open breaks.

#include "core/lines/ReadOnlyFile.h"

#include <gtest/gtest.h>

using namespace iniview;

namespace {

class ProcessSetUp : public ::testing::Environment
{
public:
    void SetUp() override { PrepareProcess(); }
};

[[maybe_unused]] ::testing::Environment *const environment
    = ::testing::AddGlobalTestEnvironment(new ProcessSetUp);

} // namespace
