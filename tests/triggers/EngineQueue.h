#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "data/SvrTrigApplied.h"
#include "platform/db/DbConnection.h"
#include "support/EngineSite.h"
#include "triggers/SysControl.h"

// The dispatcher's, the record of applied rows' and the group's tests, one body each, run on
// every engine a branch may have (EngineQueueTest.cpp). The embedded engine's cases are in
// EngineQueueSqliteTest.cpp, the stand-in's in platform/OdbcPostgresEngineQueueTest.cpp, so that
// the stand-in's start with its server.
class EngineQueue : public ::testing::TestWithParam<testsupport::Engine> {
  protected:
    void SetUp() override { fresh(); }
    void TearDown() override {
        db::DbConnection::setCommandObserver({});
        SysControl::sc_ResetHandlers();
        m_site.reset();
    }
    // A new site in place of the test's: one site lives at a time, the session being global.
    testsupport::EngineSite& fresh() {
        m_site.reset();
        SvrTrigApplied::sta_ForgetPurge();
        m_site = GetParam().make();
        return *m_site;
    }
    testsupport::EngineSite& site() { return *m_site; }

  private:
    std::unique_ptr<testsupport::EngineSite> m_site;
};
