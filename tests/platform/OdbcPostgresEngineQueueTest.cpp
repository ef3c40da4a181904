// The suite that runs on every engine, on the PostgreSQL stand-in playing SQL Server.
#include "support/PostgresSite.h"
#include "triggers/EngineQueue.h"

INSTANTIATE_TEST_SUITE_P(Engines, EngineQueue, ::testing::Values(testsupport::postgresEngine()),
                         testsupport::engineName);
