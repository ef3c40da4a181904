#pragma once

#include <gtest/gtest.h>

#include <QMap>

#include "data/SysVoz.h"
#include "support/TestHelpers.h"
#include "support/TestSite.h"
#include "triggers/SysControl.h"

// A site with the dispatcher's whole handler set and monthly periods 1 to 12 of 2026 at the
// branch (December current), for the ledger and till-register copies.
namespace ledgertest {

using testsupport::Role;
using testsupport::TestSite;
using Row = QMap<QString, QString>;

using testsupport::logged;
using testsupport::with;

class LedgerSite : public ::testing::Test {
  protected:
    void SetUp() override {
        SysControl::sc_ClearHandlers();
        SysControl::sc_RegisterHandlers();
        // The ledger's tests keep the debtors under the branch's own.
        site.shareAreasOf(QString::fromLatin1(TestSite::kBranch));
        testsupport::monthlyPeriods(site);
    }
    void TearDown() override {
        SysControl::sc_ClearHandlers();
        SysControl::sc_RegisterHandlers();
    }
    QString branch(const QString& sql) { return site.scalar(Role::Branch, sql); }
    // Every value of a column over the table's rows, in record order.
    QString column(Role r, const QString& table, const QString& col) {
        return site.scalar(r, "SELECT group_concat(v, '|') FROM (SELECT ifnull([" + col +
                                  "], '') AS v FROM " + table + " ORDER BY RecID)");
    }
    // The branch's rows of the table equal head office's in each of the columns.
    void expectSameRows(const QString& table, const QStringList& columns) {
        for (const QString& c : columns)
            EXPECT_EQ(column(Role::Branch, table, c), column(Role::HQ, table, c))
                << table.toStdString() << "." << c.toStdString();
    }
    // Makes the branch refuse every insert into the table, so its batch fails.
    void refuseInserts(const QString& table) {
        site.exec(Role::Branch, "CREATE TRIGGER refuse_" + table + " BEFORE INSERT ON " + table +
                                    " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    TestSite site;
};

}  // namespace ledgertest
