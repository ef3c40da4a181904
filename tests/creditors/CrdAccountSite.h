#pragma once

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "support/TestHelpers.h"
#include "support/TestSite.h"
#include "triggers/SysControl.h"

// A site for the creditor account handlers: head office and branch from the schema, every
// handler of this build registered, and the batches the branch runs counted.
namespace crdtest {

using testsupport::Role;
using testsupport::TestSite;
using Row = QMap<QString, QString>;

using testsupport::with;

// Creditor SUP1 of the site's company and creditor share branch, as head office stamped it.
inline Row creditor(const Row& more = {}) {
    return with({{"CO", "01"},
                 {"Branch", TestSite::kShareCRD},
                 {"Account", "SUP1"},
                 {"Name", "Acme Supplies"},
                 {"BankAccNo", "1234567"},
                 {"DTODate", "2026/11/02"},
                 {"DTOTime", "08:15:00"},
                 {"DTOUser", "HQUSER"},
                 {"DTOMacID", "HQ-PC"}},
                more);
}

// Makes a table of one database wider than the schema has it (every text column 200
// characters), as a head office of a later version may hold longer values.
inline void widenTexts(TestSite& site, Role r, const QString& table) {
    QString sql = site.scalar(
        r, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'");
    sql.replace(QRegularExpression(R"(VARCHAR\(\d+\))"), "VARCHAR(200)");
    site.exec(r, "DROP TABLE " + table);
    site.exec(r, sql);
}

class CrdAccountSite : public ::testing::Test {
  protected:
    void SetUp() override {
        SysControl::sc_ClearHandlers();
        SysControl::sc_RegisterHandlers();
        SysVoz::setBatchObserver([this](const QString& b) { batches << b; });
    }
    void TearDown() override {
        SysVoz::setBatchObserver({});
        SysControl::sc_ClearHandlers();
        SysControl::sc_RegisterHandlers();
    }

    QString branch(const QString& sql) { return site.scalar(Role::Branch, sql); }
    qint64 trigger(const QString& txTp, const Row& more = {}) {
        return site.addTrigger(txTp, with({{"Account", "SUP1"}}, more));
    }
    // Points the branch's creditor share at another branch than the service's own.
    void shareCreditorsWith(const QString& shareBranch) {
        site.exec(Role::Branch,
                  "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, SHPUR, SHVIP) "
                  "VALUES ('01', '002', '002', '" +
                      shareBranch + "', '002', '002', '002', '002')");
    }
    // "col|col|..." of each row of a branch query, one row a line.
    QString rows(const QString& sql) { return site.rows(Role::Branch, sql).join('\n'); }

    TestSite site;
    QStringList batches;
};

}  // namespace crdtest
