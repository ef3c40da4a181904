/*
 * Replaces the company's stock reference tables with head office's rows. Eleven entries differ
 * only in a constant Member description and run through copyTable; departments and the single
 * sub-department build their Copy themselves because they need two sources or a narrower key. In
 * each case a Copy gathers the deletes, the sources to read and a judge, and CopyShapes::replace
 * carries it out. The judge sees the row counts of the sources and decides whether the rows are
 * copied or the branch's are removed and the trigger row fails. Failure texts travel in sErrorMsg,
 * which each entry clears first.
 */
#include "stock/SysStkRefTables.h"

#include "data/CopyShapes.h"
#include "data/DataUMod.h"
#include "data/SqlValues.h"
#include "data/SysVoz.h"

using namespace SysVoz;
using namespace CopyShapes;
using SqlValues::quote;

namespace {

// One whole-table member: what it deletes, reads and writes, and its texts.
struct Member {
    // Plain character pointers, so they must point to text that lasts, as the literals in the
    // constants below do.
    const char* table;       // delete, read and errors
    const char* head;        // insert head as the member writes it
    const char* cols;        // column names
    // Names listed here must also appear in cols; a column missing from this list is treated as
    // text.
    TableCopy::Kinds kinds;  // the columns that are not text
    bool stamp;              // the branch's own stamp closes each row
    const char* readHead;    // first line of the read
    const char* orderBy;     // last line of the read
    const char* readError;   // followed by the database's message
    // Read by the judge in copyTable only, as is notFound; the department entries decide through
    // firstSourceRequired instead.
    bool emptyFails;       // a read without rows fails the row (the table is emptied all the same)
    const char* notFound;  // after "[" + code; empty: nothing logged
};

// The column list is the bracketed names, and the stamp's when the branch stamps the row.
Insert insertFor(const Member& m) {
    // The blank-separated names in cols become the column list, and kinds marks those that are not
    // text. The head ends after its opening bracket because the names follow it.
    return {.table = QString::fromLatin1(m.table),
            .head = QString::fromLatin1(m.head),
            .list = {.cols = TableCopy::columns(QString::fromLatin1(m.cols), m.kinds)},
            .stamp = m.stamp};
}

// Starts with a blank so that it can follow a read's first line or be joined to a delete.
QString coLine() { return QStringLiteral(" WHERE [CO] = ") + quote(sCO); }

// Removes every row of the company, so the copy that follows has to bring the whole table and not
// just a part.
QString deleteOf(const QString& table) {
    return QStringLiteral("DELETE FROM ") + table + QStringLiteral("  WHERE [CO] = ") + quote(sCO);
}

// The text is captured by value because the temporary string it is built from is gone by the time
// a failed read calls the handler. The handler appends the database's message, stores the result
// and logs it.
std::function<void(const QString&)> failWith(const QString& text) {
    return [text](const QString& err) {
        sErrorMsg = text + err;
        sg_WriteLog(sErrorMsg);
    };
}

// Runs one whole-table member with a single delete and a single source. The delete and the read
// are both limited to the company in sCO, so other companies' rows stay untouched.
bool copyTable(const Member& m) {
    // Clears the text of an earlier row, so that a failure without a message of its own does not
    // show an old one.
    sErrorMsg.clear();
    const QString table = QString::fromLatin1(m.table);
    Copy c;
    c.deletes << deleteOf(table);
    c.sources << Source{&vData->rQuery1,
                        {QString::fromLatin1(m.readHead), coLine(), QString::fromLatin1(m.orderBy)},
                        insertFor(m),
                        false,
                        failWith(QString::fromLatin1(m.readError))};
    // The member is captured by reference, which works because the members are constants at
    // namespace scope and outlive the call.
    c.judge = [&m](const QVector<int>& rows) {
        // With one source, rows[0] is the number of rows read. Zero rows still count as a copy
        // when emptyFails is false: the branch's table is emptied and the entry does not fail for
        // it.
        if (rows[0] > 0 || !m.emptyFails) return Verdict::Copy;
        // Tests the first character, so an empty literal skips both the message and the log entry.
        if (*m.notFound) {
            // The constant supplies the closing bracket: a code ABC with kBrands gives "[ABC] -
            // Source Data not Found".
            sErrorMsg = u'[' + sTrigTxTp + QString::fromLatin1(m.notFound);
            sg_WriteLog(sErrorMsg);
        }
        // The branch's rows go even though the trigger row fails, so a failure here does not mean
        // that the old data is still in place.
        return Verdict::DeleteAndFail;
    };
    return replace(c);
}

// The five category levels are stamped by the branch, so their rows carry stamp columns beyond
// those named in cols. GLPostGroupCode is text, while the two account numbers are integers.
const Member kCategory0{"STKCategory0",
                        "INSERT INTO STKCategory0 ( ",
                        "CO Category0 Description GLAccNo GLSubAccNo GLPostGroupCode OnlineID",
                        {.integers = {"GLAccNo", "GLSubAccNo", "OnlineID"}},
                        true,
                        "SELECT * FROM STKCategory0 WITH (NOLOCK)",
                        " ORDER BY [Category0]",
                        "SQL Error Reading STKCategory0:\r",
                        false,
                        ""};
const Member kCategory1{"STKCategory1",
                        "INSERT INTO [STKCategory1] ( ",
                        "CO Category1 Description Foodlink DeptCode OnlineID",
                        {.integers = {"OnlineID"}},
                        true,
                        "SELECT * FROM STKCategory1 WITH (NOLOCK)",
                        " ORDER BY [Category1]",
                        "SQL Error - Reading STKCategory1:",
                        false,
                        ""};
// The only category level that fails when head office has no rows. Its notFound is empty, so it
// does so without a message.
const Member kCategory2{"STKCategory2",
                        "INSERT INTO [STKCategory2] ( ",
                        "CO Category2 Description Category1 OnlineID",
                        {.integers = {"OnlineID"}},
                        true,
                        "SELECT * FROM STKCategory2 WITH (NOLOCK)",
                        " ORDER BY [Category2]",
                        "SQL Error - Reading STKCategory2:",
                        true,
                        ""};
const Member kCategory3{"STKCategory3",
                        "INSERT INTO [STKCategory3] ( ",
                        "CO Category3 Description Category2 OnlineID",
                        {.integers = {"OnlineID"}},
                        true,
                        "SELECT * FROM STKCategory3 ",
                        " ORDER BY [Category3]",
                        "SQL Error Reading STKCategory3: ",
                        false,
                        ""};
// CostPlus is the one real number among the category levels.
const Member kCategory4{"STKCategory4",
                        "INSERT INTO [STKCategory4] ( ",
                        "CO Category4 Description Category3 CostPlus OnlineID",
                        {.integers = {"OnlineID"}, .reals = {"CostPlus"}},
                        true,
                        "SELECT * FROM STKCategory4 WITH (NOLOCK)",
                        " ORDER BY [Category4] ",
                        "SQL Error - Reading STKCategory4:",
                        false,
                        ""};
// Not stamped, unlike the categories: a row holds just the named columns. An empty table at head
// office is accepted and empties the branch's.
const Member kProperty{"STKProperty",
                       "INSERT INTO [STKProperty] ( ",
                       "CO PropNo PropCode PropDescription OnlineID",
                       {.integers = {"PropNo", "OnlineID"}},
                       false,
                       "SELECT * FROM STKProperty WITH (NOLOCK)",
                       " ORDER BY [PropCode]",
                       "SQL Error Reading STKProperty: ",
                       false,
                       ""};
// With no kinds given, all four columns are written as text, the two IDs included. From here to
// kPackage an empty read fails with a logged message.
const Member kBrands{"STKBrands",
                     "INSERT INTO STKBrands ( ",
                     "CO BrandID ParentID BrandName",
                     {},
                     false,
                     "SELECT * FROM STKBrands WITH (NOLOCK)",
                     " ORDER BY [BrandID]",
                     "SQL Error Reading STKBrands: ",
                     true,
                     "] - Source Data not Found"};
const Member kUnits{"STKUOMUnits",
                    "INSERT INTO STKUOMUnits ( ",
                    "CO UnitID UnitName MinDecimals MaxDecimals",
                    {.integers = {"MinDecimals", "MaxDecimals"}},
                    false,
                    "SELECT * FROM STKUOMUnits  WITH (NOLOCK)",
                    " ORDER BY [UnitID]",
                    "SQL Error Reading [STKUOMUnits] : ",
                    true,
                    "] - Source Data not Found"};
const Member kConversion{"STKUOMConversion",
                         "INSERT INTO STKUOMConversion ( ",
                         "CO ConversionID FromUnitID ToUnitID ConversionRate",
                         {.reals = {"ConversionRate"}},
                         false,
                         "SELECT * FROM STKUOMConversion WITH (NOLOCK)",
                         " ORDER BY [ConversionID]",
                         "SQL Error Reading stkucands: ",
                         true,
                         "] - Source Data not Found :"};
// Returnable is the only flag in these tables; Size is a real number and the remaining columns are
// text.
const Member kContainer{"STKUOMContainer",
                        "INSERT INTO [STKUOMContainer] ( ",
                        "CO ContainerID Material Name Returnable Size UnitOfMeasurement",
                        {.reals = {"Size"}, .flags = {"Returnable"}},
                        false,
                        "SELECT * FROM STKUOMContainer WITH (NOLOCK)",
                        " ORDER BY [ContainerID]",
                        "SQL Error Reading stkpcands: ",
                        true,
                        "] - Source Data not Found "};
// Count and ItemCount are integers and Size is a real number, but Pack is text.
const Member kPackage{"STKUOMPackage",
                      "INSERT INTO STKUOMPackage ( ",
                      "CO PackageID Count ItemCount Name Pack Size UnitOfMeasurement",
                      {.integers = {"Count", "ItemCount"}, .reals = {"Size"}},
                      false,
                      "SELECT * FROM STKUOMPackage WITH (NOLOCK)",
                      " ORDER BY [PackageID]",
                      "SQL Error Reading stkpkands: ",
                      true,
                      "] - Source Data not Found "};
// Used by stkdep_Process, which applies its own rule for empty reads, so emptyFails and notFound
// have no effect here. PriceRounding is text, DefGP a real number.
const Member kDept{
    "STKDept",
    "INSERT INTO STKDEPT ( ",
    "CO DeptCode Description DefGP PriceRounding GLSubAccNo StockCodeSeq StockCodePrefix",
    {.integers = {"GLSubAccNo", "StockCodeSeq"}, .reals = {"DefGP"}},
    true,
    "SELECT * FROM STKDept WITH (NOLOCK)",
    " ORDER BY [DeptCode]",
    "SQL Error Reading STKDept: ",
    true,
    ""};
// Serves two entries: stkdep_Process reads the whole table with it, stksd_Process a single row.
// The second takes over the read head and the insert but not the order or the error text.
const Member kSubDept{"STKSubDept",
                      "INSERT INTO STKSubDept ( ",
                      "CO DeptCode SubDept Description",
                      {},
                      true,
                      "SELECT * FROM STKSubDept WITH (NOLOCK)",
                      " ORDER BY [DeptCode], [SubDept]",
                      "SQL Error Reading STKSubDept: ",
                      false,
                      ""};

// Departments and the single sub-department need head office's rows: without them the branch's
// rows are removed and the row fails, naming the code.
Verdict firstSourceRequired(const QVector<int>& rows) {
    // Looks at the first source alone. Four departments and no sub-departments are copied, leaving
    // the branch without sub-departments; no departments and five sub-departments fail, and those
    // five are not copied.
    if (rows[0] > 0) return Verdict::Copy;
    // For trigger code ABC and stock code 12 the text is "[ABC] - Source Data not Found : 12". For
    // a single sub-department that names its department, not the sub-department.
    sErrorMsg = u'[' + sTrigTxTp + QStringLiteral("] - Source Data not Found : ") + sTrigStockCode;
    sg_WriteLog(sErrorMsg);
    return Verdict::DeleteAndFail;
}

}  // namespace

namespace SysSTKCategory0 {
bool stkc0_Process() { return copyTable(kCategory0); }
}  // namespace SysSTKCategory0
namespace SysSTKCategory1 {
bool stkc1_Process() { return copyTable(kCategory1); }
}  // namespace SysSTKCategory1
namespace SysSTKCategory2 {
bool stkc2_Process() { return copyTable(kCategory2); }
}  // namespace SysSTKCategory2
namespace SysSTKCategory3 {
bool stkc3_Process() { return copyTable(kCategory3); }
}  // namespace SysSTKCategory3
namespace SysSTKCategory4 {
bool stkc4_Process() { return copyTable(kCategory4); }
}  // namespace SysSTKCategory4
namespace SysStkProperty {
bool stkpr_Process() { return copyTable(kProperty); }
}  // namespace SysStkProperty
namespace SysSTKBrands {
bool stkbrd_Process() { return copyTable(kBrands); }
}  // namespace SysSTKBrands
namespace SysSTKUOMUnits {
bool stkuom_Process() { return copyTable(kUnits); }
}  // namespace SysSTKUOMUnits
namespace SysSTKUOMConversion {
bool stkumc_Process() { return copyTable(kConversion); }
}  // namespace SysSTKUOMConversion
namespace SysSTKUOMContainer {
bool stkpct_Process() { return copyTable(kContainer); }
}  // namespace SysSTKUOMContainer
namespace SysSTKUOMPackage {
bool stkpkg_Process() { return copyTable(kPackage); }
}  // namespace SysSTKUOMPackage

namespace SysStkDept {

// Departments and their sub-departments together; a company without departments at head office
// is left without both and the row fails.
bool stkdep_Process() {
    sErrorMsg.clear();
    Copy c;
    // Both tables are cleared for the company in the same Copy, so departments and sub-departments
    // are replaced as a pair.
    c.deletes << QStringLiteral("DELETE FROM STKDept  WHERE [CO] = ") + quote(sCO)
              << QStringLiteral("DELETE FROM STKSubDept  WHERE [CO] = ") + quote(sCO);
    // The departments must come first, because firstSourceRequired judges by rows[0]. Each source
    // gets a query of its own, so reading the second does not disturb the result of the first.
    for (const Member* m : {&kDept, &kSubDept})
        c.sources << Source{
            m == &kDept ? &vData->rQuery1 : &vData->rQuery2,
            {QString::fromLatin1(m->readHead), coLine(), QString::fromLatin1(m->orderBy)},
            insertFor(*m),
            false,
            failWith(QString::fromLatin1(m->readError))};
    c.judge = firstSourceRequired;
    return replace(c);
}

}  // namespace SysStkDept

namespace SysStkSubDept {

// One sub-department; one that head office no longer holds is removed and the row fails.
bool stksd_Process() {
    sErrorMsg.clear();
    const QString key = coLine();
    // The trigger row carries the department in its stock code and the sub-department in its link
    // code.
    const QString dept = QStringLiteral(" AND [DeptCode] = ") + quote(sTrigStockCode);
    const QString sub = QStringLiteral(" AND [SubDept] = ") + quote(sTrigLinkCode);
    Copy c;
    // The delete and the read below use the same three conditions, so other sub-departments of the
    // department are left alone.
    c.deletes << QStringLiteral("DELETE FROM STKSubDept ") + key + dept + sub;
    c.sources << Source{&vData->rQuery1,
                        {QString::fromLatin1(kSubDept.readHead), key, dept, sub},
                        insertFor(kSubDept),
                        true,
                        failWith(QStringLiteral("SQL Error Reading : STKSubDept\r"))};
    // The source is the sub-department itself, so a read without a match removes the branch's row
    // and returns a failure, although kSubDept allows an empty table.
    c.judge = firstSourceRequired;
    return replace(c);
}

}  // namespace SysStkSubDept
