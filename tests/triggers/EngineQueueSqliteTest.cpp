/*
 * Runs the EngineQueue bodies on SQLite; EngineQueueTest.cpp must be linked into the same program.
 */
#include "triggers/EngineQueue.h"

INSTANTIATE_TEST_SUITE_P(Engines, EngineQueue, ::testing::Values(testsupport::sqliteEngine()),
                         testsupport::engineName);
