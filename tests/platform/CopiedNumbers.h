#pragma once

// Numbers copied from head office to the branch, one body run on each engine a branch may have
// (CopiedNumbersSqliteTest.cpp, OdbcPostgresCopiedNumbersTest.cpp): on the embedded engine each
// number column holds a number equal to head office's within a double, on SQL Server (played by
// the stand-in) every digit head office holds.
#include <gtest/gtest.h>

#include <memory>

#include "app/Handlers.h"
#include "support/EngineSite.h"

class CopiedNumbers : public ::testing::TestWithParam<testsupport::Engine> {
  protected:
    void SetUp() override {
        SysControl::sc_ResetHandlers();
        m_site = GetParam().make();
    }
    void TearDown() override {
        m_site.reset();
        SysControl::sc_ResetHandlers();
    }
    std::unique_ptr<testsupport::EngineSite> m_site;
};

// The pre-authorisation's number columns, each with a number as a head-office double or
// decimal holds it, its digits the ones a double gives back.
TEST_P(CopiedNumbers, EachNumberColumnHoldsHeadOfficesNumber) {
    using testsupport::Role;
    struct Case {
        const char* name;
        const char* column;
        const char* value;
    } cases[] = {
        {"SumOfTenths", "CRLimit", "0.30000000000000004"},
        {"Third", "Balance", "0.3333333333333333"},
        {"SeventeenDigits", "OpenToBuy", "0.12345678901234568"},
        {"Negative", "CheqLimit", "-1234567.8901234567"},
        {"WholeBeyondTwoToTheFiftyThree", "Cheques", "9007199254740993"},
        {"Zero", "PDC", "0"},
    };
    QMap<QString, QString> auth = {
        {"CO", "01"},    {"Branch", "002"},  {"Account", "ACC1"}, {"TranDate", "2026/12/17"},
        {"Status", "O"}, {"TxTp", "POSASL"}, {"AuthNo", "N1"}};
    for (const auto& c : cases) auth.insert(c.column, c.value);
    m_site->insertRow(Role::HQ, "DEBPreAuth", auth);
    const qint64 id = m_site->addTrigger("DEBPA", {{"Account", "ACC1"}, {"Text1", "2026/12/17"}});
    m_site->runQueue();
    ASSERT_EQ(m_site->triggerStatus(id), "9") << m_site->triggerMessage(id).toStdString();
    const bool embedded = QLatin1String(GetParam().name) == QLatin1String("Sqlite");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString column = QString::fromLatin1(c.column);
        EXPECT_EQ(m_site->scalar(Role::Branch, "SELECT " + column + " FROM DEBPreAuth"), c.value);
        if (embedded) {
            const QString kind =
                m_site->scalar(Role::Branch, "SELECT typeof(" + column + ") FROM DEBPreAuth");
            EXPECT_TRUE(kind == "real" || kind == "integer") << kind.toStdString();
        }
    }
}
