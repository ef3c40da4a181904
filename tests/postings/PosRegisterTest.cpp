/*
 * Checks the copying of till vouchers and cheques from head office's POSVouchers and POSCheqMst to
 * the branch. A test stores a full row at head office, queues a trigger through voucherTrigger or
 * chequeTrigger, which also run the queue, and then reads the outcome and the branch's row. A
 * voucher is looked up by its number and a cheque by amount and date. A row the branch already has
 * is updated in place with its keys untouched, and the removal codes copy as well. Failures end
 * with status 5 and leave the branch's rows as they were.
 */
#include "postings/LedgerSite.h"

using namespace ledgertest;

namespace {

// Voucher V1 of branch 002 as head office holds it, every column given.
Row voucher(const Row& more = {}) {
    // The comparison reads NULL as an empty string, so a column left empty here would look equal
    // even if it were never copied. Give any new column a value. The apostrophe in O'Hara would
    // end an SQL literal early if it were not escaped.
    return with({{"CO", "01"},
                 {"VoucherBranch", "002"},
                 {"VoucherNo", "V1"},
                 {"VoucherType", "GIFT"},
                 {"DateCreated", "2026/12/01"},
                 {"VoucherExpDate", "2027/12/01"},
                 {"Amount", "250.5"},
                 {"Vat", "32.67"},
                 {"VoucherTxTp", "POSVCA"},
                 {"Status", "O"},
                 {"DocTxTp", "POSCSH"},
                 {"DocNo", "D9"},
                 {"TillNo", "T1"},
                 {"Account", "ACC1"},
                 {"Name", "O'Hara"},
                 {"Address1", "1 Main"},
                 {"Address2", "Town"},
                 {"Address3", "Region"},
                 {"Address4", "9000"},
                 {"Phone", "555-1234"},
                 {"IDNo", "ID77"},
                 {"Description", "Gift voucher"},
                 {"PaidDate", "2026/12/02"},
                 {"PaidTillNo", "T2"},
                 {"PaidTxTp", "POSCSH"},
                 {"PaidDocNo", "D10"},
                 {"Cashed", "N"},
                 {"BaseBranch", "001"},
                 {"BaseVoucherNo", "B1"},
                 {"BaseVoucherAmnt", "10"},
                 {"TargetBranch", "003"},
                 {"TargetVoucherNo", "T9"},
                 {"TargetVoucherAmnt", "5.25"},
                 {"DTODate", "2026/12/01"},
                 {"DTOTime", "10:00:00"},
                 {"DTOUser", "HQUSER"},
                 {"DTOMacID", "HQ-PC"},
                 {"VoucherKey", "K-1"},
                 {"PensionNo", "P1"},
                 {"ExternalNo", "X1"},
                 {"HandlingFee", "1.5"},
                 {"RetnCounterNo", "R1"},
                 {"OrigInvoiceNo", "I1"},
                 {"PickupDate", "2026/12/03"},
                 {"PickupTime", "12:00:00"},
                 {"CashUpNo", "4"},
                 {"PickupTill", "T3"},
                 {"EmptiesVerified", "Y"},
                 {"ReferenceNo", "REF1"},
                 {"EMail", "a@b.c"},
                 {"OrderNo", "12"},
                 {"BufferPeriod", "3"},
                 {"CCYCode", "USD"},
                 {"CCYRateDate", "2026/12/01"},
                 {"CCYRate", "18.123456"},
                 {"CCYAmount", "13.82"}},
                more);
}

// Cheque of 150.50 taken on 2026/12/10 at branch 002.
Row cheque(const Row& more = {}) {
    // As with the voucher, each column listed has a value so that a skipped one shows. Amount and
    // TranDate matter most, since the cheque triggers look for them.
    return with({{"CO", "01"},
                 {"Branch", "002"},
                 {"TranDate", "2026/12/10"},
                 {"Account", "ACC1"},
                 {"Name", "O'Hara"},
                 {"CheqDate", "2026/12/09"},
                 {"CheqNo", "000123"},
                 {"CheqAccNo", "62001234"},
                 {"CheqName", "J O'Hara"},
                 {"CheqBank", "FIRST"},
                 {"Phone", "555-1234"},
                 {"IDNo", "ID77"},
                 {"Amount", "150.5"},
                 {"Supervisor", "SUP1"},
                 {"DocTxTp", "POSCSH"},
                 {"DocNo", "D9"},
                 {"TillNo", "T1"},
                 {"DepositDate", "2026/12/11"},
                 {"Status", "O"},
                 {"ReScheduleDate", "2026/12/20"},
                 {"DTODate", "2026/12/10"},
                 {"DTOTime", "10:00:00"},
                 {"DTOUser", "HQUSER"},
                 {"DTOMacID", "HQ-PC"},
                 {"Comment", "post-dated"},
                 {"PDCIndicator", "N"},
                 {"DepositSlipNo", "S1"}},
                more);
}

class PosRegister : public LedgerSite {
  protected:
    // The voucher's number travels in the trigger's DocNo. The queue has run by the time the id is
    // returned, so the caller can read the outcome at once.
    qint64 voucherTrigger(const QString& txTp) {
        const qint64 id = site.addTrigger(txTp, {{"DocNo", "V1"}});
        site.runQueue();
        return id;
    }
    // A cheque has no number in its trigger: Text1 carries the amount and CreateDate the day it
    // was taken. The default "150.50" is written differently from the stored 150.5 and must still
    // find it.
    qint64 chequeTrigger(const QString& amount = "150.50", const QString& date = "2026/12/10",
                         const QString& txTp = "POSCQA") {
        const qint64 id = site.addTrigger(txTp, {{"Text1", amount}, {"CreateDate", date}});
        site.runQueue();
        return id;
    }
    // The columns to compare are the keys of the row that was inserted, so the list can't drift
    // from the data.
    QStringList columnsOf(const Row& r) const { return r.keys(); }
};

}  // namespace

// Every code of the voucher copies the same: added, then updated in place, then sent as a
// removal, which copies head office's row again and deletes nothing.
TEST_F(PosRegister, AVoucherIsAddedThenUpdatedInPlaceByEachOfItsCodes) {
    site.insertRow(Role::HQ, "POSVouchers", voucher());
    const qint64 added = voucherTrigger("POSVCA");
    ASSERT_EQ(site.count(Role::Branch, "POSVouchers"), 1);
    // The record id is kept to tell an update from a deletion followed by a new insert, which
    // could leave the same single row.
    const QString recId = branch("SELECT RecID FROM POSVouchers");
    expectSameRows("POSVouchers", columnsOf(voucher()));

    site.exec(Role::HQ, "UPDATE POSVouchers SET Amount = 99.99, Status = 'P', CashUpNo = 5");
    site.exec(Role::Branch, "UPDATE POSVouchers SET VoucherNo = 'v1'");  // keys stay as they are
    const qint64 updated = voucherTrigger("POSVCU");
    // A fresh status before the removal code makes its copy visible; otherwise a removal that did
    // nothing would look the same.
    site.exec(Role::HQ, "UPDATE POSVouchers SET Status = 'X'");
    const qint64 removed = voucherTrigger("POSVCDX");

    for (qint64 id : {added, updated, removed}) {
        EXPECT_EQ(site.triggerStatus(id), "9");
        EXPECT_EQ(site.triggerMessage(id), "Transaction Successfull");
    }
    ASSERT_EQ(site.count(Role::Branch, "POSVouchers"), 1);
    // The amount 99.99 and cash-up number 5 come from the second trigger and status X from the
    // third. The lower-case v1 shows that the row was matched regardless of case and its key not
    // rewritten, and the first record id that it is still the same row.
    EXPECT_EQ(branch("SELECT RecID || '|' || VoucherNo || '|' || Amount || '|' || Status || '|' "
                     "|| CashUpNo FROM POSVouchers"),
              recId + "|v1|99.99|X|5");
}

// Head office holding voucher V1 twice: the first row is the one the branch gets, once.
TEST_F(PosRegister, OfAVoucherHeadOfficeHoldsTwiceTheFirstIsCopied) {
    site.insertRow(Role::HQ, "POSVouchers", voucher());
    // Both rows have the same key and differ in name and amount, so the branch's row tells which
    // of them was read.
    site.insertRow(Role::HQ, "POSVouchers", voucher({{"Amount", "99"}, {"Name", "Second"}}));
    const qint64 id = voucherTrigger("POSVCA");
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    EXPECT_EQ(site.rows(Role::Branch, "SELECT Name, Amount FROM POSVouchers"),
              QStringList{"O'Hara|250.5"});
}

TEST_F(PosRegister, AVoucherHeadOfficeLacksEndsFiveAndTheBranchRowStays) {
    site.insertRow(Role::Branch, "POSVouchers", voucher());
    // Even under a removal code, a voucher missing at head office is reported as not found and is
    // not taken as an order to delete the branch's row.
    const qint64 id = voucherTrigger("POSVCD");
    EXPECT_EQ(site.triggerStatus(id), "5");
    EXPECT_EQ(site.triggerMessage(id), "NO POSVouchers Record Found");
    EXPECT_EQ(site.count(Role::Branch, "POSVouchers"), 1);
}

TEST_F(PosRegister, AChequeIsFoundByItsAmountAndDateAndUpdatedWithoutItsKeys) {
    site.insertRow(Role::HQ, "POSCheqMst", cheque());
    const qint64 added = chequeTrigger();
    EXPECT_EQ(site.triggerStatus(added), "9");
    EXPECT_EQ(site.triggerMessage(added), "Transaction Successfull");
    expectSameRows("POSCheqMst", columnsOf(cheque()));

    site.exec(Role::HQ, "UPDATE POSCheqMst SET Status = 'D', DepositSlipNo = 'S2'");
    site.exec(Role::Branch, "UPDATE POSCheqMst SET CO = '01 '");  // keys stay as they are
    // This time the amount is sent as 150.5, without the trailing zero, and finds the same cheque.
    const qint64 updated = chequeTrigger("150.5");
    EXPECT_EQ(site.triggerStatus(updated), "9");
    ASSERT_EQ(site.count(Role::Branch, "POSCheqMst"), 1);
    // The brackets make the trailing blank visible: the row was matched in spite of it, and the
    // update left CO as it was while Status and DepositSlipNo changed to D and S2.
    EXPECT_EQ(branch("SELECT '[' || CO || ']' || Status || DepositSlipNo FROM POSCheqMst"),
              "[01 ]DS2");

    // Near misses: one cent more on the right day, then the right amount one day later. Neither
    // may find the cheque.
    for (const auto& [amount, date] :
         {std::pair{"150.51", "2026/12/10"}, std::pair{"150.50", "2026/12/11"}}) {
        const qint64 id = chequeTrigger(amount, date);
        EXPECT_EQ(site.triggerStatus(id), "5") << amount << " " << date;
        EXPECT_EQ(site.triggerMessage(id), "NO PosCheque Record Found") << amount << " " << date;
    }
}

// Every code of the cheque copies head office's row over the branch's, the removal code too,
// which deletes nothing; the first six letters decide.
TEST_F(PosRegister, EachChequeCodeCopiesHeadOfficesRowAndNoneDeletes) {
    site.insertRow(Role::HQ, "POSCheqMst", cheque());
    site.insertRow(Role::Branch, "POSCheqMst", cheque({{"Status", "B"}}));
    for (const char* code : {"POSCQU", "POSCQD", "POSCQDX", "POSCQAX"}) {
        // The last two letters give QU, QD, DX and AX, a different status for each code, so a pass
        // that copied nothing would still show the one before.
        const QString status = QString(code).right(2);
        site.exec(Role::HQ, "UPDATE POSCheqMst SET Status = '" + status + "'");
        const qint64 id = chequeTrigger("150.50", "2026/12/10", code);
        EXPECT_EQ(site.triggerStatus(id), "9") << code;
        EXPECT_EQ(site.triggerMessage(id), "Transaction Successfull") << code;
        EXPECT_EQ(column(Role::Branch, "POSCheqMst", "Status"), status) << code;
    }
}

// Two cheques of one branch with the same amount on the same day: the keys cannot tell them
// apart, so neither is copied over the other.
TEST_F(PosRegister, TwoChequesWithTheSameKeysEndFiveAndNoneIsCopied) {
    site.insertRow(Role::HQ, "POSCheqMst", cheque());
    site.insertRow(Role::HQ, "POSCheqMst", cheque({{"CheqNo", "000124"}, {"Name", "Other"}}));
    // The branch's own row has status B while both cheques at head office have O, so a copy of
    // either would be noticed.
    site.insertRow(Role::Branch, "POSCheqMst", cheque({{"Status", "B"}}));
    const qint64 id = chequeTrigger();
    EXPECT_EQ(site.triggerStatus(id), "5");
    // The message names the cheque in words, without the statement's SQL.
    EXPECT_EQ(site.triggerMessage(id),
              "[SysUpPosCheque - sud_ReadSourceRec] 2 POSCheqMst Records match the cheque of "
              "150.50 taken on 2026/12/10 : none is copied");
    EXPECT_EQ(column(Role::Branch, "POSCheqMst", "Status"), "B");
}

TEST_F(PosRegister, AFailedReadOrBatchEndsFive) {
    site.insertRow(Role::HQ, "POSVouchers", voucher());
    // The first failure is in the branch's batch: head office's row is read, but its insert is
    // refused.
    refuseInserts("POSVouchers");
    const qint64 refused = voucherTrigger("POSVCA");
    EXPECT_EQ(site.triggerStatus(refused), "5");
    EXPECT_TRUE(site.triggerMessage(refused).startsWith(
        "[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : "))
        << site.triggerMessage(refused).toStdString();

    // The refusal has to go first, or the next trigger could fail for the old reason instead of
    // the missing column.
    site.exec(Role::Branch, "DROP TRIGGER refuse_POSVouchers");
    // The row is still there but lacks a column the copy needs. That ends the trigger with a
    // message naming table and column, and no partial row is written.
    site.exec(Role::HQ, "ALTER TABLE POSVouchers DROP COLUMN PensionNo");
    const qint64 lacking = voucherTrigger("POSVCA");
    EXPECT_EQ(site.triggerStatus(lacking), "5");
    EXPECT_EQ(site.triggerMessage(lacking),
              "[SysUpPosVoucher - sud_Process] Table POSVouchers has no column PensionNo");
    // The count covers both voucher failures, the refused insert and the missing column.
    EXPECT_EQ(site.count(Role::Branch, "POSVouchers"), 0);

    // A table that can't be read must not pass for a cheque that isn't there, which would give "NO
    // PosCheque Record Found".
    site.exec(Role::HQ, "ALTER TABLE POSCheqMst RENAME TO POSCheqMstGone");
    const qint64 unread = chequeTrigger();
    EXPECT_EQ(site.triggerStatus(unread), "5");
    // The fixed part of the message ends at the carriage return; what follows it is left
    // unchecked.
    EXPECT_TRUE(site.triggerMessage(unread).startsWith(
        "[SysUpPosCheque - sud_ReadSourceRec] Error Reading POSCheqMst\r"))
        << site.triggerMessage(unread).toStdString();
}
