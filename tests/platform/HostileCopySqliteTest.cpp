#include "platform/HostileCopy.h"

INSTANTIATE_TEST_SUITE_P(Texts, HostileCopy,
                         ::testing::Combine(::testing::Values(testsupport::sqliteEngine()),
                                            ::testing::ValuesIn(testsupport::hostileTexts())),
                         hostileCopyName);
INSTANTIATE_TEST_SUITE_P(Engines, HostileRun, ::testing::Values(testsupport::sqliteEngine()),
                         testsupport::engineName);
