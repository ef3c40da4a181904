// Head office's awkward texts on the PostgreSQL stand-in playing SQL Server; PostgreSQL holds
// no NUL in a text (SQL Server does), so the texts with one are left to the embedded engine.
#include "platform/HostileCopy.h"
#include "support/PostgresSite.h"

INSTANTIATE_TEST_SUITE_P(
    Texts, HostileCopy,
    ::testing::Combine(::testing::Values(testsupport::postgresEngine()),
                       ::testing::ValuesIn(testsupport::hostileTextsWithoutNul())),
    hostileCopyName);
INSTANTIATE_TEST_SUITE_P(Engines, HostileRun, ::testing::Values(testsupport::postgresEngine()),
                         testsupport::engineName);
