#pragma once

#include <gtest/gtest.h>

#include <QMap>

#include "data/SysVoz.h"
#include "support/TestHelpers.h"
#include "support/TestSite.h"
#include "triggers/SysControl.h"

namespace debtortest {

using testsupport::Role;
using testsupport::TestSite;

inline QString q(const QString& v) {
    return u'\'' + QString(v).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// One row; the columns not given keep the table's defaults.
inline void insertRow(TestSite& site, Role r, const QString& table,
                      const QMap<QString, QString>& values) {
    site.insertRow(r, table, values);
}

using testsupport::with;

// Account ACC1 of the site's company and debtor share branch, as head office stamped it.
inline QMap<QString, QString> account(const QMap<QString, QString>& more = {}) {
    return with({{"CO", "01"},
                 {"Branch", TestSite::kShareDEB},
                 {"Account", "ACC1"},
                 {"Name", "Acme Traders"},
                 {"DTODate", "2026/11/02"},
                 {"DTOTime", "08:15:00"},
                 {"DTOUser", "HQUSER"},
                 {"DTOMacID", "HQ-PC"}},
                more);
}
inline QMap<QString, QString> contact(const QString& title,
                                      const QMap<QString, QString>& more = {}) {
    return with({{"CO", "01"},
                 {"Branch", TestSite::kShareDEB},
                 {"Account", "ACC1"},
                 {"Title", title},
                 {"Name", title + " name"},
                 {"DTODate", "2026/11/03"},
                 {"DTOTime", "09:00:00"},
                 {"DTOUser", "HQUSER"},
                 {"DTOMacID", "HQ-PC"}},
                more);
}
inline QMap<QString, QString> address(const QMap<QString, QString>& more = {}) {
    return with({{"CO", "01"},
                 {"Branch", TestSite::kShareDEB},
                 {"Account", "ACC1"},
                 {"Description", "Depot"}},
                more);
}

// Journal J1 of ACC1 at head office: a debit of 100 dated 2026/10/20, in period 10.
inline QMap<QString, QString> journalRow(const QMap<QString, QString>& more = {}) {
    return with({{"CO", "01"},
                 {"Branch", TestSite::kShareDEB},
                 {"DebtorType", "D"},
                 {"Account", "ACC1"},
                 {"TxTp", "DEBJ"},
                 {"DocNo", "J1"},
                 {"TranDate", "2026/10/20"},
                 {"AP", "10"},
                 {"Amount", "100"},
                 {"DrCr", "D"},
                 {"Details", "Write-off"}},
                more);
}

// The dispatcher with every handler of this build registered.
inline void registerHandlers() {
    SysControl::sc_ClearHandlers();
    SysControl::sc_RegisterHandlers();
}

// A site whose dispatcher runs the registered handlers of this build.
class DebtorSite : public ::testing::Test {
  protected:
    void SetUp() override { registerHandlers(); }
    void TearDown() override { registerHandlers(); }

    QString branch(const QString& sql) { return site.scalar(Role::Branch, sql); }
    qint64 trigger(const QString& txTp, const QMap<QString, QString>& more = {}) {
        return site.addTrigger(txTp, with({{"Account", "ACC1"}}, more));
    }

    TestSite site;
};

}  // namespace debtortest
