// Numbers copied from head office to the branch, on the PostgreSQL stand-in playing SQL Server.
#include "platform/CopiedNumbers.h"
#include "support/PostgresSite.h"

INSTANTIATE_TEST_SUITE_P(Engines, CopiedNumbers, ::testing::Values(testsupport::postgresEngine()),
                         testsupport::engineName);
