#include "platform/CopiedNumbers.h"

INSTANTIATE_TEST_SUITE_P(Engines, CopiedNumbers, ::testing::Values(testsupport::sqliteEngine()),
                         testsupport::engineName);
