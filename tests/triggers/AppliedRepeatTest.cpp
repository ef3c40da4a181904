// Every handler that would double or lose data when its row is handled a second time, run twice
// with head office refusing the first outcome: the branch is left as one run left it.
#include <gtest/gtest.h>

#include <functional>

#include "creditors/CrdAccountSite.h"
#include "data/SvrTrigApplied.h"
#include "data/SysVoz.h"
#include "platform/db/DbField.h"
#include "postings/PostingSite.h"
#include "support/GroupRows.h"
#include "support/TestSite.h"
#include "triggers/KilledAtTheMark.h"
#include "triggers/MainLoop.h"
#include "triggers/SysControl.h"

using testsupport::Role;
using testsupport::TestSite;
using Values = QMap<QString, QString>;

namespace {

const char* const kRefuseWriteBack =
    "CREATE TRIGGER NoWriteBack BEFORE UPDATE ON SvrTrig BEGIN SELECT RAISE(ABORT, 'locked by "
    "audit'); END";

Values with(Values v, const Values& more) {
    for (auto it = more.begin(); it != more.end(); ++it) v.insert(it.key(), it.value());
    return v;
}
Values own(const Values& more = {}) { return with({{"CO", "01"}, {"Branch", "002"}}, more); }

// ---- What each code needs at head office and the branch -----------------------------------

// Transfer 7 left W1 with 5 of TEA; 10 in transit.
Values acknowledgement(TestSite& s) {
    s.insertRow(Role::Branch, "STKDocHdr",
                own({{"TxTp", "STKIBO"}, {"DocNo", "7"}, {"FromWH", "W1"}}));
    s.insertRow(Role::Branch, "STKDocDet",
                own({{"TxTp", "STKIBO"}, {"DocNo", "7"}, {"StockCode", "TEA"}, {"LinkQty", "5"}}));
    s.insertRow(Role::Branch, "STKBalance",
                own({{"StockCode", "TEA"}, {"WH", "W1"}, {"Intransit", "10"}}));
    return {{"DocNo", "7"}};
}

// Transfer 42 in, with a virtual card of two serials and their PINs.
Values transferIn(TestSite& s) {
    s.insertRow(Role::HQ, "STKDocHdr", own({{"TxTp", "STKIBI"}, {"DocNo", "42"}, {"Status", "3"}}));
    s.insertRow(Role::HQ, "STKDocDet",
                own({{"TxTp", "STKIBI"},
                     {"DocNo", "42"},
                     {"LineNo", "1"},
                     {"StockCode", "VC1"},
                     {"LinkCode", "L1"},
                     {"Quantity", "2"},
                     {"Virtualcard", "Y"}}));
    for (const char* serial : {"S1", "S2"})
        s.insertRow(Role::HQ, "STKDocSerials",
                    own({{"TxTp", "STKIBI"},
                         {"DocNo", "42"},
                         {"LineNo", "1"},
                         {"StockCode", "VC1"},
                         {"LinkCode", "L1"},
                         {"Serialno", serial}}));
    s.exec(Role::HQVPN,
           "INSERT INTO PinMaster (CO, Branch, StockCode, LinkCode, SerialNo, SaleTxTp, "
           "SaleDocNo) VALUES ('01', '002', 'VC1', 'L1', 'S1', 'STKIBO', 42), ('01', '002', "
           "'VC1', 'L1', 'S2', 'STKIBO', 42)");
    return {{"DocNo", "42"}};
}

// Branch 002 sold invoice 900 and asked 003 to dispatch 2 of its TEA (dispatch 7); 003 said no.
Values rejection(TestSite& s) {
    const Values hq = {{"CO", "01"}, {"Branch", "003"}, {"DocNo", "900"}};
    s.insertRow(Role::HQ, "DEBBRDispHdr", with(hq, {{"BRDispStatus", "R"}}));
    s.insertRow(Role::HQ, "DEBBRDispDet",
                with(hq, {{"StockCode", "TEA"},
                          {"LinkCode", "L1"},
                          {"DispatchNo", "7"},
                          {"BRDispStatus", "R"}}));
    const Values invoice = {{"CO", "01"}, {"SourceBranch", "002"}, {"DocNo", "900"}};
    s.insertRow(Role::HQ, "DocHeader", invoice);
    s.insertRow(Role::HQ, "DocDetails", with(invoice, {{"StockCode", "TEA"}}));
    const Values mine = own({{"DocNo", "900"}});
    const Values item = {{"StockCode", "TEA"}, {"LinkCode", "L1"}, {"DispatchNo", "7"}};
    s.insertRow(Role::Branch, "DEBBRDispDet",
                with(with(mine, item), {{"Quantity", "2"}, {"DispatchBalance", "0"}}));
    s.insertRow(Role::Branch, "DEBBRDispHdr", with(mine, {{"DispatchNo", "7"}}));
    s.insertRow(Role::Branch, "DEBDispDet",
                with(with(mine, item), {{"Quantity", "2"}, {"DispatchQty", "2"}}));
    s.insertRow(Role::Branch, "DEBDispHdr", mine);
    s.insertRow(Role::Branch, "DEBDispInv", with(mine, {{"Status", "O"}}));
    s.insertRow(Role::Branch, "DOCDetails",
                with(mine, {{"SourceBranch", "002"},
                            {"StockCode", "TEA"},
                            {"LinkCode", "L1"},
                            {"Price", "10.5"},
                            {"DispatchQty", "2"}}));
    s.insertRow(Role::Branch, "STKMaster", own({{"StockCode", "TEA"}, {"LinkCode", "L1"}}));
    s.insertRow(Role::Branch, "STKBalance",
                own({{"StockCode", "TEA"}, {"LinkCode", "L1"}, {"WH", "W2"}, {"Onhand", "10"}}));
    return {{"StockCode", "TEA"},  {"LinkCode", "L1"}, {"Description1", "003"},
            {"SubAccount", "002"}, {"DocNo", "900"},   {"Text1", "7"},
            {"Text3", "W2"}};
}

// Head office asks branch 002 to dispatch 2 of the COFFEE of invoice 901 that branch 001 sold.
Values request(TestSite& s) {
    s.insertRow(Role::HQ, "DEBBRDispHdr",
                own({{"DocNo", "901"}, {"Account", "D1"}, {"DispatchNo", "8"}}));
    s.insertRow(Role::HQ, "DEBBRDispDet",
                own({{"DocNo", "901"},
                     {"DispatchNo", "8"},
                     {"StockCode", "COFFEE"},
                     {"LinkCode", "L1"},
                     {"Quantity", "4"},
                     {"DispatchQty", "2"}}));
    const Values invoice = {
        {"CO", "01"}, {"Branch", "001"}, {"SourceBranch", "001"}, {"DocNo", "901"}};
    s.insertRow(Role::HQ, "DocHeader", with(invoice, {{"TxTp", "INV"}, {"Account", "D1"}}));
    s.insertRow(Role::HQ, "DocDetails",
                with(invoice, {{"TxTp", "INV"}, {"StockCode", "COFFEE"}, {"Quantity", "4"}}));
    return {{"StockCode", "COFFEE"}, {"LinkCode", "L1"}, {"Description1", "001"},
            {"SubAccount", "002"},   {"Account", "D1"},  {"DocNo", "901"},
            {"Text1", "8"},          {"Text2", "2"}};
}

// Offline till T1 and the web shop hear of contracts and combos.
void tills(TestSite& s) {
    if (s.count(Role::Branch, "POSTillMaster") > 0) return;
    s.exec(Role::Branch,
           "INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, ParamValue) VALUES ('01', "
           "'002', '', '134', 'Y')");
    s.exec(Role::Branch,
           "INSERT INTO POSTillMaster (CO, Branch, TillNo, OfflineTill) VALUES ('01', '002', "
           "'T1', 'Y')");
    s.exec(Role::Branch,
           "INSERT INTO SysAppSettings (AppID, Platform, AppActive) VALUES (4, 'WC', 'Y')");
    SysVoz::sOnline = "Y";
}

// Price change PC1 of one line, due today, with a debtor deal of its item.
Values priceChange(TestSite& s) {
    if (s.count(Role::HQ, "STKPrChgHdr") > 0) return {{"DocNo", "PC1"}};
    for (Role r : {Role::HQ, Role::Branch}) {
        s.insertRow(r, "STKPrChgHdr",
                    {{"CO", "01"},
                     {"BRANCH", "002"},
                     {"PRCHGNO", "PC1"},
                     {"COSTSTATUS", "O"},
                     {"SELLSTATUS", "O"},
                     {"DATECOSTUPD", "2026/12/15"},
                     {"DATESELLUPD", "2026/12/15"},
                     {"DEBCOMPANY", "01"}});
        s.insertRow(r, "STKPrChgDet",
                    own({{"PRChgNo", "PC1"},
                         {"StockCode", "B6"},
                         {"LinkCode", "L6"},
                         {"OldCostExcl", "8"},
                         {"NewCostExcl", "10"},
                         {"NewCostIncl", "11.5"},
                         {"PRCode", "P1"},
                         {"NewSellExcl", "15"},
                         {"NewsellIncl", "17.25"},
                         {"DealprCode", "D1"},
                         {"NewdealExcl", "12"},
                         {"NewdealIncl", "13.8"},
                         {"Units", "6"},
                         {"Purchaseitem", "Y"}}));
    }
    s.insertRow(
        Role::Branch, "STKMaster",
        own({{"StockCode", "B6"}, {"LinkCode", "L6"}, {"Units", "6"}, {"BuyCostExcl", "1"}}));
    s.insertRow(Role::Branch, "DEBDeals", own({{"Account", "D1"}, {"StockCode", "B6"}}));
    return {{"DocNo", "PC1"}};
}

// Item C1: head office's last and average costs differ from the branch's.
Values costs(TestSite& s) {
    if (s.count(Role::HQ, "STKMaster", "StockCode = 'C1'") == 0) {
        for (auto [r, cost] : {std::pair{Role::HQ, "12.5"}, std::pair{Role::Branch, "10"}})
            s.insertRow(r, "STKMaster",
                        own({{"StockCode", "C1"},
                             {"LinkCode", "L1"},
                             {"LastCostExcl", cost},
                             {"LastCostIncl", cost},
                             {"AvgCostExcl", cost},
                             {"AvgCostIncl", cost}}));
    }
    return {{"StockCode", "C1"}, {"LinkCode", "L1"}};
}

// Contract C100 of two lines, told to the offline till and the web shop.
Values contract(TestSite& s) {
    tills(s);
    s.insertRow(Role::HQ, "STKCPRHdr",
                own({{"CPRNo", "C100"}, {"Description", "Summer deals"}, {"Status", "A"}}));
    for (const char* code : {"TEA", "COFFEE"})
        s.insertRow(Role::HQ, "STKCPRDet",
                    own({{"CPRNo", "C100"}, {"StockCode", code}, {"PriceExcl", "12.5"}}));
    return {{"DocNo", "C100"}};
}

// Combo 9 of one item at the branch's own price.
Values combo(TestSite& s) {
    tills(s);
    s.insertRow(Role::Branch, "SYSParameter",
                own({{"ModCode", ""}, {"ParamNo", "6"}, {"ParamValue", "R"}}));
    s.insertRow(Role::HQ, "STKComboHdr",
                own({{"ComboNo", "9"}, {"SellExcl", "20"}, {"SellIncl", "23"}}));
    s.insertRow(Role::HQ, "STKComboDet",
                own({{"ComboNo", "9"}, {"StockCode", "K1"}, {"Quantity", "2"}}));
    s.insertRow(Role::Branch, "STKMaster",
                own({{"StockCode", "K1"}, {"LinkCode", ""}, {"AvgCostExcl", "4"}}));
    s.insertRow(Role::Branch, "STKPrice",
                own({{"StockCode", "K1"},
                     {"LinkCode", ""},
                     {"PriceCode", "R"},
                     {"Excl", "10"},
                     {"Incl", "11.5"},
                     {"FromDate", "2026/12/01"}}));
    return {{"DocNo", "9"}};
}

// Creditor SUP1 with transactions at the branch: marked deleted.
Values creditorDelete(TestSite& s) {
    // Under the creditor share branch the site has when the row runs.
    const Values share = {{"Branch", SysVoz::sShareCRD}};
    s.insertRow(Role::HQ, "CRDMaster", crdtest::creditor(share));
    s.insertRow(Role::Branch, "CRDMaster",
                crdtest::creditor(testsupport::with(share, "Status", "A")));
    s.insertRow(Role::Branch, "CRDTxan",
                own(testsupport::with(share, {{"Account", "SUP1"}, {"Amount", "10"}})));
    return {{"Account", "SUP1"}};
}

void ledger(TestSite& s) {
    if (s.count(Role::Branch, "SysAP") == 0) postingsite::prepare(s);
}
Values sale(TestSite& s) {
    ledger(s);
    postingsite::document(s, "POSCSH", "D1", {{"DrCr", "D"}});
    return {{"Account", "ACC1"}, {"DocNo", "D1"}, {"CreateDate", "2026/12/10"}};
}
Values payment(TestSite& s) {
    ledger(s);
    s.insertRow(Role::HQ, "DocHeader",
                postingsite::header("DEBPMT", "D2", {{"DrCr", "C"}, {"TotalVAT", "0"}}));
    return {{"Account", "ACC1"}, {"DocNo", "D2"}, {"CreateDate", "2026/12/10"}};
}
Values saleReturn(TestSite& s) {
    ledger(s);
    postingsite::document(s, "POSCSR", "D4", {{"DrCr", "C"}});
    return {{"Account", "ACC1"}, {"DocNo", "D4"}, {"CreateDate", "2026/12/10"}};
}
Values reversal(TestSite& s) {
    ledger(s);
    s.insertRow(Role::HQ, "DocHeader",
                postingsite::header("DEBPMR", "D3", {{"DrCr", "D"}, {"TotalVAT", "0"}}));
    return {{"Account", "ACC1"}, {"DocNo", "D3"}, {"CreateDate", "2026/12/10"}};
}

// Goods-received note GRV100 of one line.
Values goodsReceived(TestSite& s) {
    const Values key = {{"CO", "01"}, {"BRANCH", "002"}, {"GRVNO", "GRV100"}, {"ACCOUNT", "SUP01"}};
    s.insertRow(Role::HQ, "STKGRVHEAD", with(key, {{"TXTP", "STKGRV"}, {"AP", "12"}}));
    s.insertRow(Role::HQ, "STKGRVDETL",
                with(key, {{"TXTP", "STKGRV"}, {"LINENO", "1"}, {"STOCKCODE", "TEA"}}));
    return {{"DocNo", "GRV100"}};
}

struct RepeatCase {
    const char* name;
    const char* txTp;
    std::function<Values(TestSite&)> arrange;
    const char* status;  // of the one run
};
void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

const RepeatCase kCases[] = {
    {"TransferAcknowledgement", "STKIBA", acknowledgement, "9"},
    {"TransferIn", "STKIBI", transferIn, "9"},
    {"DispatchRejection", "DEBDSR", rejection, "9"},
    {"DispatchRequest", "DEBDSP", request, "9"},
    {"PriceChange", "STKXCU", priceChange, "9"},
    {"PriceChangeArrives", "STKXCA", priceChange, "9"},
    {"LastCost", "STKLCU", costs, "9"},
    {"AverageCost", "STKACU", costs, "9"},
    {"Contract", "STKXAA", contract, "9"},
    {"Combo", "STKCXA", combo, "9"},
    {"CreditorDelete", "CRDMSD", creditorDelete, "9"},
    {"Sale", "POSCSH", sale, "9"},
    {"SaleReturn", "POSCSR", saleReturn, "9"},
    {"Payment", "DEBPMT", payment, "9"},
    {"PaymentReversal", "DEBPMR", reversal, "9"},
    {"GoodsReceived", "STKGRV", goodsReceived, "9"},
};

// Every row of every table of the branch database and the branch VPN database. Without
// `numbers`, the rows' identity numbers are left out: rows removed and copied again take new
// ones.
QStringList snapshot(TestSite& site, bool numbers = true) {
    QStringList out;
    for (Role r : {Role::Branch, Role::BranchVPN}) {
        const db::DbResult tables =
            site.query(r,
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite%' ORDER BY name");
        for (const auto& t : tables.rows) {
            const QString name = t.at(0).text;
            // A record's mark says head office took the outcome: the second run sets it.
            QString columns = name == QLatin1String("SvrTrigApplied")
                                  ? QStringLiteral(
                                        "RecID, TxTp, CreateDate, CreateTime, RowKey, Status, "
                                        "ReturnMsg, AppliedDate, AppliedTime")
                                  : QStringLiteral("*");
            if (!numbers && columns == QLatin1String("*")) {
                QStringList named;
                for (const auto& c :
                     site.query(r, QStringLiteral("SELECT name FROM pragma_table_info('%1') "
                                                  "WHERE name <> 'RecID'")
                                       .arg(name))
                         .rows)
                    named << u'[' + c.at(0).text + u']';
                columns = named.join(QStringLiteral(", "));
            }
            for (const auto& row :
                 site.query(r,
                            QStringLiteral("SELECT %1 FROM [%2] ORDER BY rowid").arg(columns, name))
                     .rows) {
                QStringList parts;
                for (const auto& v : row)
                    parts << (v.kind == db::DbValue::Kind::Blob
                                  ? QString::fromLatin1(v.bytes.toHex())
                                  : db::DbField({}, v, false).asString());
                out << name + QStringLiteral(": ") + parts.join(u'|');
            }
        }
    }
    return out;
}

// The second run left the branch as the first did: no row new, none gone.
void expectUnchanged(const QStringList& once, const QStringList& twice) {
    for (const QString& row : twice)
        EXPECT_TRUE(once.contains(row)) << "new at the second run: " << row.toStdString();
    for (const QString& row : once)
        EXPECT_TRUE(twice.contains(row)) << "gone at the second run: " << row.toStdString();
}

class RepeatSite : public ::testing::Test {
  protected:
    void SetUp() override { SvrTrigApplied::sta_ForgetPurge(); }
    void TearDown() override { SysVoz::sOnline.clear(); }
    postingsite::Registered registered;
};

class AppliedRepeat : public RepeatSite, public ::testing::WithParamInterface<RepeatCase> {};

}  // namespace

TEST_P(AppliedRepeat, ARowHandledAgainAfterItsOutcomeWasLostLeavesTheBranchAsOneRunDid) {
    const RepeatCase& c = GetParam();
    TestSite site;
    const Values fields = c.arrange(site);
    const QStringList before = snapshot(site);
    const qint64 id = site.addTrigger(c.txTp, fields);
    site.exec(Role::HQ, kRefuseWriteBack);
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(id), "0");
    const QString recorded = site.scalar(
        Role::Branch,
        QStringLiteral("SELECT Status || '|' || ReturnMsg FROM SvrTrigApplied WHERE RecID = %1")
            .arg(id));
    ASSERT_TRUE(recorded.startsWith(QString::fromLatin1(c.status) + u'|'))
        << recorded.toStdString() << "\n"
        << SysVoz::logLines().join('\n').toStdString();
    const QStringList once = snapshot(site);
    ASSERT_NE(once, before) << "the row changed nothing at the branch";

    site.exec(Role::HQ, "DROP TRIGGER NoWriteBack");
    SysControl::sc_ForgetParkedRows();  // read again without waiting out the pause
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id) + u'|' + site.triggerMessage(id), recorded);
    expectUnchanged(once, snapshot(site));
}

INSTANTIATE_TEST_SUITE_P(Codes, AppliedRepeat, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RepeatCase>& i) {
                             return std::string(i.param.name);
                         });

namespace {

// Rows of the group that are genuine work of their own: a second request for the same item, the
// price change's header sent again, the sale queued again under a new row, a code no handler
// takes.
struct Extra {
    const char* txTp;
    const char* sameFieldsAs;  // the case whose fields the row carries
};
const Extra kExtras[] = {
    {"DEBDSP", "DispatchRequest"},
    {"STKXCH", "PriceChange"},
    {"POSCSH", "Sale"},
    {"ZZZZZZ", "Sale"},
};

class AppliedRepeatGroup : public RepeatSite {};

}  // namespace

// Twenty rows of every kind in one group, head office refusing every outcome: the group commits
// at the branch with the record of each row; once head office takes outcomes again each row gets
// the one it had and nothing at the branch is made twice.
TEST_F(AppliedRepeatGroup, AGroupWhoseOutcomesWereLostIsNotAppliedAgain) {
    const GroupRowsFor limit(50);
    TestSite site;
    // The postings' rows keep the debtors under the branch's own, so every area is its own.
    site.shareAreasOf(QString::fromLatin1(TestSite::kBranch));
    QMap<QString, Values> fields;
    for (const RepeatCase& c : kCases)
        if (!fields.contains(QString::fromLatin1(c.name)))
            fields.insert(QString::fromLatin1(c.name), c.arrange(site));
    QList<qint64> ids;
    for (const RepeatCase& c : kCases)
        ids << site.addTrigger(c.txTp, fields.value(QString::fromLatin1(c.name)));
    for (const Extra& e : kExtras)
        ids << site.addTrigger(e.txTp, fields.value(QString::fromLatin1(e.sameFieldsAs)));
    ASSERT_EQ(ids.size(), 20);
    site.exec(Role::HQ, kRefuseWriteBack);
    site.runQueue();
    QStringList recorded;
    for (const qint64 id : ids) {
        EXPECT_EQ(site.triggerStatus(id), "0");
        recorded << site.scalar(Role::Branch, QStringLiteral("SELECT Status || '|' || ReturnMsg "
                                                             "FROM SvrTrigApplied WHERE RecID = %1")
                                                  .arg(id));
    }
    for (int i = 0; i < int(std::size(kCases)); ++i)
        EXPECT_TRUE(recorded.at(i).startsWith(QString::fromLatin1(kCases[i].status) + u'|'))
            << kCases[i].name << ": " << recorded.at(i).toStdString();
    const QStringList once = snapshot(site);

    site.exec(Role::HQ, "DROP TRIGGER NoWriteBack");
    SysControl::sc_ForgetParkedRows();  // read again without waiting out the pause
    site.runQueue();
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(site.triggerStatus(ids.at(i)) + u'|' + site.triggerMessage(ids.at(i)),
                  recorded.at(i))
            << "row " << i;
    expectUnchanged(once, snapshot(site));
}

namespace {

// ---- Rows that remove the branch's copy and fail when head office lacks the data -----------

// A price the branch is to get; head office lacks it.
Values price(TestSite&) { return {{"StockCode", "A1"}, {"LinkCode", ""}, {"PriceCode", "P1"}}; }
void priceMended(TestSite& s) {
    s.insertRow(Role::HQ, "STKPrice",
                own({{"StockCode", "A1"},
                     {"LinkCode", ""},
                     {"PriceCode", "P1"},
                     {"Excl", "100"},
                     {"Incl", "115"},
                     {"MUP", "25"}}));
}

// The account's deal, kept under the debtor share branch.
Values debtorDeal(TestSite& s) {
    s.insertRow(Role::Branch, "DEBDeals",
                {{"CO", "01"},
                 {"Branch", TestSite::kShareDEB},
                 {"DealNo", "7"},
                 {"Account", "ACC1"},
                 {"StockCode", "A1"},
                 {"LinkCode", "L1"},
                 {"PriceExcl", "1"}});
    return {{"Account", "ACC1"}, {"StockCode", "A1"}, {"LinkCode", "L1"}};
}
void debtorDealMended(TestSite& s) {
    s.insertRow(Role::HQ, "DEBDeals",
                {{"CO", "01"},
                 {"Branch", TestSite::kShareDEB},
                 {"DealNo", "7"},
                 {"Account", "ACC1"},
                 {"Name", "O'Brien"},
                 {"StockCode", "A1"},
                 {"LinkCode", "L1"},
                 {"PriceExcl", "10.5"},
                 {"FromDate", "2026/12/01"}});
}

// The company's departments and sub-departments.
Values departments(TestSite& s) {
    s.insertRow(Role::Branch, "STKDept",
                {{"CO", "01"}, {"DeptCode", "D1"}, {"Description", "Old"}});
    s.insertRow(Role::Branch, "STKSubDept", {{"CO", "01"}, {"DeptCode", "D1"}, {"SubDept", "S1"}});
    return {};
}
void departmentsMended(TestSite& s) {
    s.insertRow(Role::HQ, "STKDept",
                {{"CO", "01"}, {"DeptCode", "D1"}, {"Description", "Grocery"}, {"DefGP", "12.5"}});
    s.insertRow(Role::HQ, "STKSubDept",
                {{"CO", "01"}, {"DeptCode", "D1"}, {"SubDept", "S1"}, {"Description", "Tea"}});
}

Values subDepartment(TestSite& s) {
    s.insertRow(Role::Branch, "STKSubDept",
                {{"CO", "01"}, {"DeptCode", "D1"}, {"SubDept", "S1"}, {"Description", "Old"}});
    return {{"StockCode", "D1"}, {"LinkCode", "S1"}};
}
void subDepartmentMended(TestSite& s) {
    s.insertRow(Role::HQ, "STKSubDept",
                {{"CO", "01"}, {"DeptCode", "D1"}, {"SubDept", "S1"}, {"Description", "Tea"}});
}

// Combo 9 of the branch's item K1, an older copy of it at the branch.
Values comboKept(TestSite& s) {
    s.insertRow(Role::Branch, "SYSParameter",
                own({{"ModCode", ""}, {"ParamNo", "6"}, {"ParamValue", "R"}}));
    s.insertRow(Role::Branch, "STKMaster",
                own({{"StockCode", "K1"}, {"LinkCode", ""}, {"AvgCostExcl", "4"}}));
    s.insertRow(Role::Branch, "STKPrice",
                own({{"StockCode", "K1"},
                     {"LinkCode", ""},
                     {"PriceCode", "R"},
                     {"Excl", "10"},
                     {"Incl", "11.5"},
                     {"FromDate", "2026/12/01"}}));
    s.insertRow(Role::Branch, "STKComboHdr", own({{"ComboNo", "9"}, {"Description", "Old"}}));
    return {{"DocNo", "9"}};
}
void comboMended(TestSite& s) {
    s.insertRow(Role::HQ, "STKComboHdr",
                own({{"ComboNo", "9"}, {"SellExcl", "20"}, {"SellIncl", "23"}}));
    s.insertRow(Role::HQ, "STKComboDet",
                own({{"ComboNo", "9"}, {"StockCode", "K1"}, {"Quantity", "2"}}));
}

// Contract C100, an older copy of it at the branch.
Values contractKept(TestSite& s) {
    s.insertRow(Role::Branch, "STKCPRHdr", own({{"CPRNo", "C100"}, {"Description", "Old"}}));
    s.insertRow(Role::Branch, "STKCPRDet",
                own({{"CPRNo", "C100"}, {"StockCode", "OLD"}, {"PriceExcl", "1"}}));
    return {{"DocNo", "C100"}};
}
void contractMended(TestSite& s) {
    s.insertRow(Role::HQ, "STKCPRHdr",
                own({{"CPRNo", "C100"}, {"Description", "Summer deals"}, {"Status", "A"}}));
    for (const char* code : {"TEA", "COFFEE"})
        s.insertRow(Role::HQ, "STKCPRDet",
                    own({{"CPRNo", "C100"}, {"StockCode", code}, {"PriceExcl", "12.5"}}));
}

// Variant promotion 7, an older copy of it at the branch.
Values variantPromotion(TestSite& s) {
    s.insertRow(Role::Branch, "STKVarPromHdr", own({{"VarPromNo", "7"}}));
    s.insertRow(Role::Branch, "STKVarPromDet", own({{"VarPromNo", "7"}, {"VariantCode", "OLD"}}));
    return {{"DocNo", "7"}};
}
void variantPromotionMended(TestSite& s) {
    s.insertRow(Role::HQ, "STKVarPromHdr", own({{"VarPromNo", "7"}, {"Description", "Promo"}}));
    s.insertRow(Role::HQ, "STKVarPromDet",
                own({{"VarPromNo", "7"}, {"VariantCode", "V1"}, {"Incl", "11.5"}}));
}

// System user TM01, an older copy of it at the branch.
Values systemUser(TestSite& s) {
    s.insertRow(Role::Branch, "SysUser",
                {{"UserCode", "TM01"}, {"Username", "Old name"}, {"DefBranch", "002"}});
    s.insertRow(Role::Branch, "SysUserAccess",
                own({{"UserCode", "TM01"}, {"ModCode", "OLD"}, {"AccessNo", "1"}}));
    return {{"Account", "TM01"}, {"Text1", "Thandi"}};
}
void systemUserMended(TestSite& s) {
    s.insertRow(Role::HQ, "SysUser",
                {{"UserCode", "TM01"}, {"Username", "Thandi Mokoena"}, {"Status", "A"}});
    s.insertRow(Role::HQ, "SysUserAccess",
                own({{"UserCode", "TM01"}, {"ModCode", "POS"}, {"AccessNo", "7"}}));
}

// A sale to the account whose totals head office had wrong: the upload copies it, the posting
// refuses it ("5").
Values saleToAccount(TestSite& s) {
    ledger(s);
    postingsite::document(s, "POSASL", "D1", {{"DrCr", "D"}, {"TotalIncl", "100.02"}});
    return {{"Account", "ACC1"}, {"DocNo", "D1"}, {"CreateDate", "2026/12/10"}};
}
void saleToAccountMended(TestSite& s) {
    s.exec(Role::HQ, "UPDATE DocHeader SET TotalIncl = 100 WHERE DocNo = 'D1'");
}

struct RetryCase {
    const char* name;
    const char* txTp;
    std::function<Values(TestSite&)> arrange;  // the branch, and head office lacking the data
    std::function<void(TestSite&)> mend;       // head office given the data
    const char* failed;                        // the status of the run that failed
};
void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }

const RetryCase kRetries[] = {
    {"StockPrice", "STKSP", price, priceMended, "2"},
    {"DebtorDeal", "DEBDLA", debtorDeal, debtorDealMended, "2"},
    {"Departments", "STKDEP", departments, departmentsMended, "2"},
    {"SubDepartment", "STKSD", subDepartment, subDepartmentMended, "2"},
    {"ComboPromotion", "STKCXA", comboKept, comboMended, "2"},
    {"ContractPrice", "STKXAA", contractKept, contractMended, "2"},
    {"VariantPromotion", "STKVX", variantPromotion, variantPromotionMended, "2"},
    {"SystemUser", "SYSUSR", systemUser, systemUserMended, "2"},
    {"SaleToAccountRefusedByThePosting", "POSASL", saleToAccount, saleToAccountMended, "5"},
};

class OperatorRetry : public RepeatSite, public ::testing::WithParamInterface<RetryCase> {
  protected:
    // The branch as one run leaves it when head office has the data from the start.
    QStringList oneGoodRun() {
        const RetryCase& c = GetParam();
        TestSite site;
        const Values fields = c.arrange(site);
        c.mend(site);
        const qint64 id = site.addTrigger(c.txTp, fields);
        site.runQueue();
        EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
        return snapshot(site, false);
    }
    QString record(TestSite& site, qint64 id) {
        return site.scalar(Role::Branch, QStringLiteral("SELECT Status || '|' || ReturnMsg FROM "
                                                        "SvrTrigApplied WHERE RecID = %1")
                                             .arg(id));
    }
};

}  // namespace

// The row removed the branch's copy and failed; head office is mended and the operator sets the
// row waiting again: it runs afresh and leaves the branch as one good run would.
TEST_P(OperatorRetry, AFailedRowSetWaitingAgainRunsAfreshAndEndsAsOneGoodRun) {
    const RetryCase& c = GetParam();
    const QStringList good = oneGoodRun();
    TestSite site;
    const qint64 id = site.addTrigger(c.txTp, c.arrange(site));
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(id), c.failed) << site.triggerMessage(id).toStdString();
    ASSERT_TRUE(record(site, id).startsWith(QString::fromLatin1(c.failed) + u'|'))
        << "the failed row committed nothing: " << record(site, id).toStdString();
    c.mend(site);
    site.exec(Role::HQ, QStringLiteral("UPDATE SvrTrig SET Status = '0' WHERE RecID = %1").arg(id));
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
    expectUnchanged(good, snapshot(site, false));
}

// The failure's write-back was lost: read again, the row gets its recorded failure and does not
// run, though head office has the data by then.
TEST_P(OperatorRetry, AFailureWhoseWriteBackWasLostGetsItsOutcomeWithoutRunning) {
    const RetryCase& c = GetParam();
    TestSite site;
    const qint64 id = site.addTrigger(c.txTp, c.arrange(site));
    site.exec(Role::HQ, kRefuseWriteBack);
    site.runQueue();
    ASSERT_EQ(site.triggerStatus(id), "0");
    const QString recorded = record(site, id);
    ASSERT_TRUE(recorded.startsWith(QString::fromLatin1(c.failed) + u'|'))
        << recorded.toStdString();
    const QStringList once = snapshot(site);
    c.mend(site);
    site.exec(Role::HQ, "DROP TRIGGER NoWriteBack");
    SysControl::sc_ForgetParkedRows();  // read again without waiting out the pause
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(id) + u'|' + site.triggerMessage(id), recorded);
    expectUnchanged(once, snapshot(site));
}

// The server is killed after the failure reached head office and before the record's mark,
// and started again; head office is mended and the operator sets the row waiting again: a
// retry all the same, which runs afresh and leaves the branch as one good run. Had the
// failure's write-back itself been lost, the recorded failure is what the row gets back.
TEST_P(OperatorRetry, AFailureKilledBeforeItsMarkIsRetriedUnlessItsWriteBackWasLost) {
    const RetryCase& c = GetParam();
    const QStringList good = oneGoodRun();
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "write-back lost" : "write-back taken");
        TestSite site;
        const qint64 id = site.addTrigger(c.txTp, c.arrange(site));
        if (lost) site.exec(Role::HQ, kRefuseWriteBack);
        if (site.count(Role::Branch, "SysBRShare") == 0)
            site.exec(Role::Branch, TestSite::shareRowInsert());
        const bool killed = testsupport::killedAtTheMark([&] {
            site.data.Connect_Branch_Vorelan();
            site.data.Connect_HQ_Vorelan();
            SysControl::sc_ReadTriggers();
        });
        site.data.CloseALLDatabases("N");
        SysControl::sc_ResetTicks();  // started again
        ASSERT_EQ(killed, !lost);
        ASSERT_EQ(site.triggerStatus(id), lost ? "0" : c.failed)
            << site.triggerMessage(id).toStdString();
        const QString recorded = record(site, id);
        ASSERT_TRUE(recorded.startsWith(QString::fromLatin1(c.failed) + u'|'))
            << recorded.toStdString();
        ASSERT_EQ(site.count(Role::Branch, "SvrTrigApplied", "WrittenBack = 'Y'"), 0);
        const QStringList once = snapshot(site);
        c.mend(site);
        if (lost) {
            site.exec(Role::HQ, "DROP TRIGGER NoWriteBack");
            SysControl::sc_ForgetParkedRows();  // read again without waiting out the pause
        }
        site.exec(Role::HQ,
                  QStringLiteral("UPDATE SvrTrig SET Status = '0' WHERE RecID = %1").arg(id));
        site.runQueue();
        if (lost) {
            EXPECT_EQ(site.triggerStatus(id) + u'|' + site.triggerMessage(id), recorded);
            expectUnchanged(once, snapshot(site));
        } else {
            EXPECT_EQ(site.triggerStatus(id), "9") << site.triggerMessage(id).toStdString();
            expectUnchanged(good, snapshot(site, false));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, OperatorRetry, ::testing::ValuesIn(kRetries),
                         [](const ::testing::TestParamInfo<RetryCase>& i) {
                             return std::string(i.param.name);
                         });
