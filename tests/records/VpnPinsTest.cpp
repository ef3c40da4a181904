/*
 * Runs the copy of a transfer's PIN records from the head-office VPN database to the branch VPN
 * database and checks rows, log and error text. The copy takes its input from globals, sTrigTxTp
 * and vpnpins_IBTNo, and answers with a bool and sErrorMsg. Records already at the branch are
 * counted as duplicates, so a run that failed halfway can be repeated. After success and failure
 * alike both VPN connections must be closed, and planted PINs must not show up in the log.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "data/SysVoz.h"
#include "records/SysStkVPNPins.h"
#include "support/BesideKey.h"
#include "support/TestSite.h"

using namespace SysVoz;
using SysStkVPNPins::vpnpins_CopyIBTPins;
using SysStkVPNPins::vpnpins_IBTNo;
using testsupport::Role;
using testsupport::TestSite;

namespace {

class VpnPins : public ::testing::Test {
  protected:
    void SetUp() override {
        site.data.Connect_Branch_Vorelan();  // the transfer-in handler runs inside a tick
        // This code supplies the [STKIBI] tag in messages. The head-office records of the same
        // transfer carry STKIBO, so the two must not be made equal.
        sTrigTxTp = "STKIBI";
        vpnpins_IBTNo = 42;
    }

    // `n` PIN records of transfer 42 at head office (serials S00001...), sold to the transfer.
    void headOffice(int n) {
        // The recursive query counts from 1 to n, and padding to five digits gives S00001, S00002
        // and so on. It yields 1 before it tests the limit, so n = 0 would still insert one
        // record.
        site.exec(
            Role::HQVPN,
            QString("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1) "
                    "INSERT INTO PinMaster (CO, Branch, StockCode, LinkCode, SerialNo, SerialPin, "
                    "StkValue, "
                    "ExpireDays, GRVNo, GRVDate, SaleTxTp, SaleAcc, SaleDocNo, SaleDate, Status, "
                    "Batchno, DTOIn) "
                    "SELECT '01', '002', 'VC1', 'L1', printf('S%05d', i), printf('PIN%05dSECRET', "
                    "i), 25.5, "
                    "90, 7, '2026/10/01', 'STKIBO', 'BR003', 42, '2026/12/14', '5', 3, "
                    "'2026/10/01' FROM k")
                .arg(n));
        // Another transfer and another branch's transfer are not copied.
        site.exec(Role::HQVPN,
                  "INSERT INTO PinMaster (CO, Branch, StockCode, SerialNo, SaleTxTp, SaleDocNo) "
                  "VALUES ('01', '002', 'VC1', 'X1', 'STKIBO', 43), ('01', '003', 'VC1', 'X2', "
                  "'STKIBO', 42)");
    }
    int branchPins() { return site.count(Role::BranchVPN, "PinMaster"); }
    // Entries are joined by line breaks, so an expected text ending in "\n" matches only where the
    // entry ends: "Written : 5000\n" cannot match 50000. The last entry has no break after it.
    QString log() const { return logLines().join(u'\n'); }
    // Gives an empty string when the file cannot be opened. A check that something is absent would
    // then pass by itself, so it needs a check beside it that something is present.
    static QString errorFile() {
        QFile f("SQLError.TXT");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The PINs planted by headOffice() end in SECRET, so one search finds any of them. Call this
    // after a failed copy as well as a good one, since the connections have to be closed either
    // way.
    void expectClosedAndSecretsOutOfTheLog() {
        EXPECT_FALSE(site.data.RemoteVPN.connected());
        EXPECT_FALSE(site.data.VPN.connected());
        EXPECT_FALSE(log().contains("SECRET"));
        EXPECT_FALSE(sErrorMsg.contains("SECRET"));
    }

    TestSite site;
};

}  // namespace

TEST_F(VpnPins, TransferOf12000PinsGoesInCommandsOf5000AndASecondRunWritesNothing) {
    headOffice(12000);
    // The 12000 records go in commands of 5000, 5000 and 2000. Progress is logged at 5000 and
    // 10000, and the last 2000 appear only in the total.
    ASSERT_TRUE(vpnpins_CopyIBTPins()) << qPrintable(sErrorMsg);
    EXPECT_EQ(branchPins(), 12000);
    const QString l = log();
    EXPECT_TRUE(l.contains("[STKIBI] - Pins to Upload : 12000"));
    const qsizetype w5 = l.indexOf("Writing PINS - Start...Written : 5000\n");
    const qsizetype w10 = l.indexOf("Writing PINS - Start...Written : 10000\n");
    const qsizetype total = l.indexOf("PINS Written   : 12000\n");
    // indexOf gives -1 for a missing text, so this chain proves both that the three entries exist
    // and that they come in this order.
    EXPECT_TRUE(w5 > 0 && w5 < w10 && w10 < total);
    EXPECT_TRUE(l.contains("Duplicate PINS : 0\n"));
    EXPECT_TRUE(l.endsWith("Writing PINS - Complete!"));
    // The branch's record arrives unsold and dated in today; the PIN as head office stores it.
    EXPECT_EQ(
        site.scalar(Role::BranchVPN,
                    "SELECT CO || Branch || '|' || SerialPin || '|' || StkValue || '|' || "
                    "ExpireDays || '|' || "
                    "GRVNo || '|' || GRVDate || '|' || SaleTxTp || '|' || SaleAcc || '|' || "
                    "SaleDocNo || '|' || "
                    "SaleDate || '|' || Status || '|' || Batchno || '|' || DTOIn FROM PinMaster "
                    "WHERE SerialNo = 'S11999'"),
        "01002|PIN11999SECRET|25.5|90|7|2026/10/01|||0|1900/01/01|0|0|2026/12/15");
    expectClosedAndSecretsOutOfTheLog();

    ASSERT_TRUE(vpnpins_CopyIBTPins()) << qPrintable(sErrorMsg);
    EXPECT_EQ(branchPins(), 12000);
    // The log still holds the first run, whose totals would also be found by a search, so only the
    // last three entries are compared. The size is asserted first because the indexing below
    // relies on it.
    const QStringList last = logLines().mid(logLines().size() - 3);
    ASSERT_EQ(last.size(), 3);
    EXPECT_TRUE(last[0].endsWith("] PINS Written   : 0"));
    EXPECT_TRUE(last[1].endsWith("] Duplicate PINS : 12000"));
    EXPECT_TRUE(last[2].endsWith("] Writing PINS - Complete!"));
}

// The transfer's PINs alone are copied: head office's PINs of another transfer number and of
// another sale type, beside each of them, stay there. A branch PIN of the same serial under
// another stock code, or of another serial under the same stock code, is no duplicate.
TEST_F(VpnPins, ThePinsOfTheTransferAloneAreCopiedByStockCodeAndSerial) {
    testsupport::Twins twins;
    const QVector<testsupport::Values> pins = {{{"CO", "01"},
                                                {"Branch", "002"},
                                                {"StockCode", "VC1"},
                                                {"SerialNo", "S1"},
                                                {"SaleTxTp", "STKIBO"},
                                                {"SaleDocNo", "42"}},
                                               {{"CO", "01"},
                                                {"Branch", "002"},
                                                {"StockCode", "VC2"},
                                                {"SerialNo", "S2"},
                                                {"SaleTxTp", "STKIBO"},
                                                {"SaleDocNo", "42"}}};
    // The head-office neighbours carry the PIN OTHER and the real records P, so the PIN alone
    // tells which record was copied.
    twins.add(site, Role::HQVPN, "PinMaster", pins, {{"SaleTxTp", ""}, {"SaleDocNo", "41"}},
              {{"SerialPin", "OTHER"}});
    twins.add(site, Role::BranchVPN, "PinMaster", pins, {{"StockCode", ""}, {"SerialNo", ""}});
    for (const auto& p : pins)
        site.insertRow(Role::HQVPN, "PinMaster", testsupport::with(p, "SerialPin", "P"));
    ASSERT_TRUE(vpnpins_CopyIBTPins()) << qPrintable(sErrorMsg);
    // Each list is tested on its own, so a wrong pairing such as VC1 with S2 would also be
    // returned and fail the comparison.
    EXPECT_EQ(site.rows(Role::BranchVPN,
                        "SELECT StockCode, SerialNo, SerialPin FROM PinMaster WHERE StockCode IN "
                        "('VC1', 'VC2') AND SerialNo IN ('S1', 'S2') ORDER BY RecID"),
              (QStringList{"VC1|S1|P", "VC2|S2|P"}));
    EXPECT_TRUE(log().contains("Duplicate PINS : 0\n"));
    twins.expectKept(site);
}

TEST_F(VpnPins, FailedSecondCommandKeepsTheFirstAndARerunCompletesTheCopy) {
    headOffice(12000);
    // S07000 falls into the second command, records 5001 to 10000. ABORT undoes the whole
    // statement it interrupts, so the records ahead of S07000 in it are not kept either.
    site.exec(Role::BranchVPN,
              "CREATE TRIGGER refuse_pin BEFORE INSERT ON PinMaster WHEN NEW.SerialNo = 'S07000' "
              "BEGIN SELECT RAISE(ABORT, 'pin refused'); END");
    EXPECT_FALSE(vpnpins_CopyIBTPins());
    EXPECT_TRUE(sErrorMsg.startsWith(
        "[SysVoz.sg_LocalVPN_ExecSQL] Error Executing SQL. Check SQLError.TXT : \r\r"))
        << qPrintable(sErrorMsg);
    EXPECT_EQ(branchPins(), 5000);  // the first command stays committed
    const QString failed = errorFile();
    EXPECT_TRUE(failed.contains("INSERT INTO PinMaster ( [CO], [Branch], [StockCode]"));
    EXPECT_TRUE(failed.contains("'S07000'"));
    EXPECT_FALSE(failed.contains("SECRET"));  // the PINs are blanked in the copy of the batch
    expectClosedAndSecretsOutOfTheLog();

    site.exec(Role::BranchVPN, "DROP TRIGGER refuse_pin");
    // The rerun passes over the 5000 records already there and writes the other 7000, which is how
    // the totals below add up to 12000.
    ASSERT_TRUE(vpnpins_CopyIBTPins()) << qPrintable(sErrorMsg);
    EXPECT_EQ(branchPins(), 12000);
    EXPECT_TRUE(log().contains("PINS Written   : 7000\n"));
    EXPECT_TRUE(log().contains("Duplicate PINS : 5000\n"));
}

TEST_F(VpnPins, FailuresReturnFalseWithTheReasonAndWriteNothing) {
    struct Case {
        const char* name;
        std::function<void(TestSite&)> arrange;
        // Only the beginning is compared, because the text that follows it can depend on the
        // database driver.
        QString message;  // start of sErrorMsg
    } cases[] = {
        {"head-office VPN host blank", [](TestSite&) { sRemVPNHost = ""; },
         "Error Connecting to HQ VPN Database : [] VPNHQ"},
        {"head-office VPN unreachable", [](TestSite&) { sRemVPNHost = "no/such/folder"; },
         "Error Connecting to HQ VPN Database : [no/such/folder] VPNHQ\r"},
        {"head-office read fails", [](TestSite& s) { s.exec(Role::HQVPN, "DROP TABLE PinMaster"); },
         "SQL Error - Reading Remote Table: PinMaster :-\r"},
        {"no PIN for the transfer", [](TestSite&) { vpnpins_IBTNo = 44; },
         "[STKIBI] - No PINS found on Source for IBT : 44"},
        {"branch VPN unreachable", [](TestSite&) { sLocVPNHost = "no/such/folder"; },
         "Error Connecting to Branch VPN Database : [no/such/folder] VPNBranch\r"},
        {"duplicate test fails",
         [](TestSite& s) {
             // Head office can still be read, so the failure comes only when the branch is
             // searched for duplicates.
             s.exec(Role::BranchVPN,
                    "ALTER TABLE PinMaster RENAME COLUMN SerialNo TO SerialNumber");
         },
         "SQL Error - Reading Local Table: PinMaster :-\r"},
        {"head-office value will not convert",
         [](TestSite& s) {
             // The column is dropped and added again as text so that it can hold a word where the
             // copy expects a number. The message must name the column.
             s.exec(Role::HQVPN,
                    "ALTER TABLE PinMaster DROP COLUMN GRVNo ; "
                    "ALTER TABLE PinMaster ADD COLUMN GRVNo VARCHAR(10) ; "
                    "UPDATE PinMaster SET GRVNo = 'seven'");
         },
         "[STKIBI] - Table PinMaster, column GRVNo: "},
        {"head-office column missing",
         [](TestSite& s) { s.exec(Role::HQVPN, "ALTER TABLE PinMaster DROP COLUMN BoxNo"); },
         "[STKIBI] - Table PinMaster has no column BoxNo"},
        {"head-office key column missing",
         [](TestSite& s) {
             // The same rename gives a read error at the branch but a missing-column message at
             // head office.
             s.exec(Role::HQVPN, "ALTER TABLE PinMaster RENAME COLUMN SerialNo TO SerialNumber");
         },
         "[STKIBI] - Table PinMaster has no column SerialNo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases change the global hosts or the transfer number, so each gets a new site and
        // sets its globals again.
        TestSite s;
        s.data.Connect_Branch_Vorelan();
        sTrigTxTp = "STKIBI";
        vpnpins_IBTNo = 42;
        s.exec(Role::HQVPN,
               "INSERT INTO PinMaster (CO, Branch, StockCode, SerialNo, SerialPin, SaleTxTp, "
               "SaleDocNo) "
               "VALUES ('01', '002', 'VC1', 'S1', 'PIN1SECRET', 'STKIBO', 42)");
        // Runs last, so that it overrides the values above and finds a record to alter: the GRVNo
        // case updates the row just inserted.
        c.arrange(s);
        EXPECT_FALSE(vpnpins_CopyIBTPins());
        EXPECT_TRUE(sErrorMsg.startsWith(c.message)) << qPrintable(sErrorMsg);
        // The reason has to reach the log too, not only sErrorMsg.
        EXPECT_TRUE(logLines().join(u'\n').contains(c.message));
        EXPECT_FALSE(s.data.RemoteVPN.connected());
        EXPECT_FALSE(s.data.VPN.connected());
        EXPECT_EQ(s.count(Role::BranchVPN, "PinMaster"), 0);
    }
}
