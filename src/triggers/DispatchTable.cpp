/*
 * Maps the code of a trigger row to the handler names that run for it, and keeps the functions
 * registered under those names. At start-up sc_SetHandler checks each name against the table and
 * stores the function. For each row, GroupLoop walks dispatchTable, asks sc_Matches about every
 * entry, and passes the matching ones to applyEntry. The table is constant and built at first use,
 * while the three registries are shared state that the setters change in place. The failure texts
 * are functions that point at the fields of the row in hand, so their words depend on when they
 * are called.
 */
#include <QHash>
#include <stdexcept>

#include "data/SysVoz.h"
#include "triggers/DispatchShared.h"
#include "triggers/SysControl.h"

using namespace SysVoz;

// The dispatch table: which trigger codes run which handlers, under which outcome rule, and the
// registry of the handlers the program gives it.
namespace SysControl {
namespace {

// A failure text without row data. The literal is converted once, when the table is built, and the
// returned function holds its own copy, so it depends on nothing of the row.
std::function<QString()> text(const char* t) {
    const QString s = QString::fromUtf8(t);
    return [s] { return s; };
}
// "<text>" CR "<label1>" + <field1> + "<label2>" + <field2>
std::function<QString()> twoKeys(const char* head, const char* l1, const QString* f1,
                                 const char* l2, const QString* f2) {
    // The lambda copies the three strings and the two pointers, not the fields behind them. With
    // stock code A1 and link code B2, the call gives the head, a carriage return, then "Stock Code
    // : A1 - Link Code : B2". The pointers are read at each call, so one function serves every
    // row, and it must be called while the failed row is still the row in hand.
    const QString h = QString::fromUtf8(head), a = QString::fromUtf8(l1), b = QString::fromUtf8(l2);
    return [=] { return h + u'\r' + a + *f1 + b + *f2; };
}
// Head and one field on the same line, without a carriage return: "ERROR - Stock Category 0 NOT
// processed : " with stock code 12 ends in "processed : 12". The field must live as long as the
// table, which is static, so a pointer to a local variable would dangle here.
std::function<QString()> plus(const char* head, const QString* f) {
    const QString h = QString::fromUtf8(head);
    return [=] { return h + *f; };
}
// Two fields without labels, joined by " - ": account C100 and stock code S7 end the text with
// "C100 - S7". An empty field still leaves the separator in place.
std::function<QString()> plus2(const char* head, const QString* f1, const QString* f2) {
    const QString h = QString::fromUtf8(head);
    return [=] { return h + *f1 + QStringLiteral(" - ") + *f2; };
}
// Shorthand for entries whose keys are a stock code and a link code under these two labels.
// Entries that word them otherwise call twoKeys themselves: entry 12 labels the link code "BOM
// Code", and entry 22 puts the link code first, as "Prop.No".
std::function<QString()> stockItem(const char* head) {
    return twoKeys(head, "Stock Code : ", &sTrigStockCode, " - Link Code : ", &sTrigLinkCode);
}

using M = Match;
using O = Outcome;

// The order of the entries matters: rows are matched from the top and the search does not stop at
// the first match, so a row can run several entries. The number is what sc_EntriesFor reports.
// Under First4, First5 and First6 a code must have exactly that many characters, because
// sc_Matches compares it with a cut of that length; a longer code would never match.
QVector<DispatchEntry> buildTable() {
    // Left empty, so it tests as false and can be told apart from a function that returns an empty
    // text. Test it before calling: calling an empty std::function throws std::bad_function_call.
    const std::function<QString()> msg;  // the handler's own message
    // One entry a line: number, codes, how a code matches, handlers, outcome rule, failure text.
    // clang-format off
    return {
        {1, {"POSCSH", "POSCSR", "POSASL", "POSART"}, M::First6, {"SysUploadDoc.sud_Process", "SysPOSCSH.sud_Process"}, O::UploadThenPost, msg},
        {2, {"POSVCA", "POSVCU", "POSVCD"}, M::First6, {"SysUpPosVoucher.sud_Process"}, O::HandlerMessage, msg},
        {3, {"POSCQA", "POSCQU", "POSCQD"}, M::First6, {"SysUpPosCheque.sud_Process"}, O::HandlerMessage, msg},
        {4, {"STKMS"}, M::First5, {"stkms_Process"}, O::FailText, msg},
        {5, {"STKACU"}, M::Exact, {"stkacu_Process"}, O::FailText, text("ERROR - Update Stock Master Avg.Costs NOT processed : ")},
        {6, {"STKLCU"}, M::Exact, {"stklcu_Process"}, O::FailText, text("ERROR - Update Stock Master Last.Costs NOT processed : ")},
        {7, {"STKSP"}, M::First5, {"stksp_Process"}, O::FailText, msg},
        {8, {"STKAB"}, M::First5, {"stkab_Process"}, O::FailText, stockItem("ERROR - Alternate Barcode NOT processed : ")},
        {9, {"STKAS"}, M::First5, {"stkas_Process"}, O::FailText, stockItem("ERROR - Alternate Suppliers NOT processed : ")},
        {10, {"STKAST"}, M::Trimmed, {"stkast_Process"}, O::FailText, stockItem("ERROR - Alternate Stock Codes NOT processed : ")},
        {11, {"STKASS"}, M::Trimmed, {"stkass_Process"}, O::FailText, stockItem("ERROR - Associated Stock Items NOT processed : ")},
        {12, {"STKBOM"}, M::Trimmed, {"stkbom_Process"}, O::FailText, twoKeys("ERROR - Bill Of Material Items NOT processed : ", "Stock Code : ", &sTrigStockCode, " - BOM Code : ", &sTrigLinkCode)},
        {13, {"STKSIZ"}, M::Trimmed, {"stksize_Process"}, O::FailText, stockItem("ERROR - Size Items NOT processed : ")},
        {14, {"STKC0"}, M::First5, {"stkc0_Process"}, O::FailText, plus("ERROR - Stock Category 0 NOT processed : ", &sTrigStockCode)},
        {15, {"STKC1"}, M::First5, {"stkc1_Process"}, O::FailText, plus("ERROR - Stock Category 1 NOT processed : ", &sTrigStockCode)},
        {16, {"STKC2"}, M::First5, {"stkc2_Process"}, O::FailText, plus("ERROR - Stock Category 2 NOT processed : ", &sTrigStockCode)},
        {17, {"STKC3"}, M::First5, {"stkc3_Process"}, O::FailText, plus("ERROR - Stock Category 3 NOT processed : ", &sTrigStockCode)},
        {18, {"STKC4"}, M::First5, {"stkc4_Process"}, O::FailText, plus("ERROR - Stock Category 4 NOT processed : ", &sTrigStockCode)},
        {19, {"STKDEP"}, M::Exact, {"stkdep_Process"}, O::FailText, plus("ERROR - Stock Department NOT processed : ", &sTrigStockCode)},
        {20, {"STKSD"}, M::First5, {"stksd_Process"}, O::FailText, twoKeys("ERROR - Stock Sub-Department NOT processed : ", "Dept : ", &sTrigStockCode, " - Sub-Dept : ", &sTrigLinkCode)},
        {21, {"STKPS"}, M::First5, {"stkps_Process"}, O::FailText, plus("ERROR - Stock Pack Size NOT processed : ", &sTrigStockCode)},
        {22, {"STKPR"}, M::First5, {"stkpr_Process"}, O::FailText, twoKeys("ERROR - Stock Properties NOT processed : ", "Prop.No : ", &sTrigLinkCode, " - Prop.Code : ", &sTrigStockCode)},
        {23, {"STKVR"}, M::First5, {"stkvr_Process"}, O::FailText, plus("ERROR - Stock Variants NOT processed : ", &sTrigStockCode)},
        {24, {"STKVX"}, M::First5, {"stkvx_Process"}, O::FailText, plus("ERROR - Stock Variants Promotion NOT processed : ", &sTrigDocNo)},
        {25, {"STKSN"}, M::First5, {"stksn_Process"}, O::FailText, plus("ERROR - Stock Season NOT processed : ", &sTrigStockCode)},
        {26, {"STKIBI"}, M::Exact, {"stkibi_Process"}, O::FailText, msg},
        {27, {"STKIBC"}, M::Trimmed, {"stkibc_Process"}, O::FailText, msg},
        {28, {"STKIBB"}, M::Trimmed, {"stkibb_Process"}, O::FailText, msg},
        {29, {"STKIBA"}, M::Trimmed, {"stkiba_Process"}, O::FailText, msg},
        {30, {"STKIRI"}, M::Trimmed, {"stkiri_Process"}, O::FailText, msg},
        {31, {"STKXA"}, M::First5, {"stkxa_Process"}, O::FailText, msg},
        {32, {"STKCX"}, M::First5, {"stkcx_Process"}, O::FailText, msg},
        {33, {"STKXB"}, M::First5, {"stkxb_Process"}, O::FailText, plus("ERROR - Deal Sheet updates NOT processed : ", &sTrigDocNo)},
        {34, {"STKXC"}, M::First5, {"stkxc_Process"}, O::FailText, msg},
        {35, {"STKGRV", "STKRTD"}, M::Exact, {"TWriteGRV"}, O::GoodsReceived, msg},
        {36, {"STKSRA"}, M::Trimmed, {"stksra_Process"}, O::FailText, plus("ERROR - Stock : Account Returns Pre-Authorisation NOT processed : ", &sTrigAccount)},
        {37, {"STKBRD"}, M::Trimmed, {"stkbrd_Process"}, O::FailText, plus("ERROR - Stock : Product Brands Master file NOT processed : ", &sTrigAccount)},
        {38, {"STKUOM"}, M::Trimmed, {"stkuom_Process"}, O::FailText, plus("ERROR - Stock : Unit of Measure Master file NOT processed : ", &sTrigAccount)},
        {39, {"STKUMC"}, M::Trimmed, {"stkumc_Process"}, O::FailText, plus("ERROR - Stock : Unit of Measure Conversion file NOT processed : ", &sTrigAccount)},
        {40, {"STKPCT"}, M::Trimmed, {"stkpct_Process"}, O::FailText, plus("ERROR - Stock : Product Containers Master file NOT processed : ", &sTrigAccount)},
        {41, {"STKPKG"}, M::Trimmed, {"stkpkg_Process"}, O::FailText, plus("ERROR - Stock : Product Packages Master file NOT processed : ", &sTrigAccount)},
        {42, {"DEBMS"}, M::First5, {"debms_Process", "debcontacts_Process"}, O::FailText, msg},
        {43, {"DEBPA"}, M::First5, {"debpa_Process"}, O::FailText, plus("ERROR - Debtors : Account Sale Pre-Authorisation NOT processed : ", &sTrigAccount)},
        {44, {"DEBPR"}, M::First5, {"debpr_Process"}, O::FailText, plus("ERROR - Debtors : Account Returns Pre-Authorisation NOT processed : ", &sTrigAccount)},
        {45, {"DEBGRP"}, M::Exact, {"debcg_Process"}, O::FailText, msg},
        {46, {"DEBCT1"}, M::Exact, {"SysDebCategory1.debc1_Process"}, O::FailText, msg},
        {47, {"DEBCT2"}, M::Exact, {"SysDebCategory2.debc1_Process"}, O::FailText, msg},
        {48, {"DEBACT"}, M::Exact, {"debcontacts_Process"}, O::FailText, msg},
        {49, {"DEBRGN"}, M::Exact, {"SysDebRegion.debc1_Process"}, O::FailText, msg},
        {50, {"DEBARE"}, M::Exact, {"debar_Process"}, O::FailText, msg},
        {51, {"DEBROT"}, M::Exact, {"debrt_Process"}, O::FailText, msg},
        {52, {"DEBDL"}, M::First5, {"debdl_Process"}, O::FailText, plus2("ERROR - Debtors : Debtors Deals NOT processed : ", &sTrigAccount, &sTrigStockCode)},
        {53, {"DEBJ"}, M::First4, {"debj_Process"}, O::FailText, plus2("ERROR - Debtors : Debtors JOURNAL NOT processed : ", &sTrigAccount, &sTrigStockCode)},
        {54, {"DEBPMT", "DEBPMX"}, M::Exact, {"SysUploadDoc.sud_Process", "spm_Process"}, O::UploadThenPost, msg},
        {55, {"DEBPMR", "DEBPXR"}, M::Exact, {"SysUploadDoc.sud_Process", "spr_Process"}, O::UploadThenPost, msg},
        {56, {"DEBR"}, M::First4, {"debr_Process"}, O::FailText, plus2("ERROR - Debtors : Debtors Refund NOT processed : ", &sTrigAccount, &sTrigStockCode)},
        {57, {"DEBCRM"}, M::First6, {"debcrm_Process"}, O::FailText, msg},
        {58, {"DEBBUD"}, M::First6, {"debbud_Process"}, O::FailText, msg},
        {59, {"DEBMIN"}, M::Trimmed, {"debmin_Process"}, O::FailText, msg},
        {60, {"DEBMCR"}, M::Trimmed, {"debmcr_Process"}, O::FailText, msg},
        {61, {"PURORD"}, M::Exact, {"puro_Process"}, O::FailText, msg},
        {62, {"PURCMP"}, M::Exact, {"purc_Process"}, O::FailText, msg},
        {63, {"PUROCF"}, M::Exact, {"puroc_Process"}, O::FailText, msg},
        {64, {"PURDL"}, M::First5, {"purdls_Process"}, O::FailText, msg},
        {65, {"CRDMS"}, M::First5, {"crdms_Process"}, O::FailText, plus("ERROR - Creditors : Master File NOT processed : ", &sTrigAccount)},
        {66, {"CRDHBY"}, M::Exact, {"shb_Process"}, O::FailText, msg},
        {67, {"CRDBUY"}, M::Exact, {"scb_Process"}, O::FailText, msg},
        {68, {"CRDAT"}, M::First5, {"crdat_Process"}, O::FailText, plus("ERROR - Creditors : Additional Terms NOT processed : ", &sTrigAccount)},
        {69, {"CRDBR"}, M::First5, {"crdbr_Process"}, O::FailText, plus("ERROR - Creditors : Branch/Purchasing Data NOT processed : ", &sTrigAccount)},
        {70, {"CRDAC"}, M::First5, {"crdac_Process"}, O::FailText, plus("ERROR - Creditors : Additional Contacts NOT processed : ", &sTrigAccount)},
        {71, {"CRDCA"}, M::First5, {"crdca_Process"}, O::FailText, plus("ERROR - Creditors : Category NOT processed : ", &sTrigStockCode)},
        {72, {"CRDGRP"}, M::First6, {"crdgrp_Process"}, O::FailText, plus("ERROR - Creditors : Groups NOT processed : ", &sTrigStockCode)},
        {73, {"CRDCT"}, M::First5, {"crdct_Process"}, O::FailText, plus("ERROR - Creditors : Claim Types/Reasons NOT processed : ", &sTrigStockCode)},
        // The rebate handler words its failure itself and registers where to find it.
        {74, {"CRDRB"}, M::First5, {"crdrb_Process"}, O::FailText, msg},
        {75, {"CRDXA"}, M::First5, {"crdxa_Process"}, O::FailText, msg},
        {76, {"CRDSR"}, M::First5, {"crdsr_Process"}, O::FailText, plus("ERROR - Creditors : Statement Recon Reasons NOT processed : ", &sTrigStockCode)},
        {77, {"CRDRS"}, M::First5, {"crdrs_Process"}, O::FailText, plus("ERROR - For Scale Rebates : ", &sTrigText1)},
        {78, {"CRDBUD"}, M::First6, {"crdbud_Process"}, O::FailText, msg},
        {79, {"KVLVPL"}, M::Exact, {"vip_Process"}, O::FailText, text("ERROR - VIP Progress Levels Was Not Processed")},
        {80, {"GLGMST"}, M::Exact, {"sgam_Process"}, O::FailText, text("ERROR - GLGAccMaster Not Processed")},
        {81, {"GLGCAT"}, M::Exact, {"sgac_Process"}, O::FailText, text("ERROR - GLGAccCategory Not Processed")},
        {82, {"DEBDSP"}, M::Exact, {"sysbrdsp_Process"}, O::FailText, text("ERROR - SysBRDispatch Not Processed")},
        {83, {"DEBDSR"}, M::Exact, {"sysbddspr_Process"}, O::FailText, text("ERROR - SysBRDispatch Not Processed")},
        {84, {"SYSBR"}, M::First5, {"sysbr_Process"}, O::FailText, msg},
        {85, {"SYSUSR"}, M::Exact, {"sysusr_Process"}, O::FailText, plus("ERROR - For System User : ", &sTrigText1)},
        {86, {"SYSUSG"}, M::Exact, {"sysusg_Process"}, O::FailText, plus("ERROR - User Group : ", &sTrigText1)},
        {87, {"SYSREP"}, M::Exact, {"sysrep_Process"}, O::FailText, msg},
        {88, {"SYSUSA"}, M::Exact, {"sysusr_Process"}, O::FailText, msg},
        {89, {"SYSUDR"}, M::Exact, {"sysudr_Process"}, O::FailText, msg},
    };
    // clang-format on
}

}  // namespace

// The map is created at the first call, so registration works whatever order the program's static
// objects are built in. It is returned by reference: inserting through it changes what every later
// lookup sees.
QHash<QString, Handler>& handlers() {
    static QHash<QString, Handler> h;
    return h;
}
// The failure texts handlers register with themselves, in place of their entry's.
QHash<QString, std::function<QString()>>& handlerFailures() {
    // Holds a name only while its handler was registered with a text of its own; sc_SetHandler
    // removes the name when the handler is registered again without one.
    static QHash<QString, std::function<QString()>> f;
    return f;
}
GrvWriter& grvWriter() {
    // Starts empty, and sc_HasHandler reports TWriteGRV as absent until sc_SetGrvWriter fills it.
    static GrvWriter w;
    return w;
}

const QVector<DispatchEntry>& dispatchTable() {
    // Built once, at the first call, and every caller gets the same constant table. Being
    // constant, the vector is neither copied nor detached when the loops walk it.
    static const QVector<DispatchEntry> table = buildTable();
    return table;
}

// True as soon as one code of the entry fits; all codes of an entry share its match rule.
// Comparisons are case-sensitive, and apart from Trimmed no rule drops spaces, so a leading space
// makes a row miss the prefix rules too.
bool sc_Matches(const DispatchEntry& e, const QString& txTp) {
    for (const QString& code : e.codes) {
        switch (e.match) {
            case Match::First4:
                // left() returns the whole text when it is shorter than asked, so a
                // three-character code simply compares unequal. DEBJ under this rule accepts DEBJ
                // followed by anything.
                if (txTp.left(4) == code) return true;
                break;
            case Match::First5:
                if (txTp.left(5) == code) return true;
                break;
            case Match::First6:
                if (txTp.left(6) == code) return true;
                break;
            case Match::Exact:
                // Trailing spaces count here: "STKDEP " does not match STKDEP.
                if (txTp == code) return true;
                break;
            case Match::Trimmed:
                // Spaces at both ends are ignored for the comparison only: "STKBOM " matches, and
                // the row's own text stays as it was read.
                if (txTp.trimmed() == code) return true;
                break;
        }
    }
    return false;
}

// Gives the numbers of all matching entries in table order, or an empty list. STKAST gives 9 and
// 10: its first five characters are STKAS, and the whole code is entry 10's. A new code that
// begins with an existing prefix therefore runs the prefix's entry as well.
QVector<int> sc_EntriesFor(const QString& txTp) {
    QVector<int> out;
    for (const auto& e : dispatchTable())
        if (sc_Matches(e, txTp)) out.append(e.number);
    return out;
}

// Each name once, in the order of its first appearance: SysUploadDoc.sud_Process stands in entries
// 1, 54 and 55 but is listed once. TWriteGRV is among them, though its function is kept apart in
// grvWriter.
QStringList sc_HandlerNames() {
    QStringList names;
    for (const auto& e : dispatchTable())
        for (const QString& h : e.handlers)
            if (!names.contains(h)) names << h;
    return names;
}

void sc_SetHandler(const QString& name, Handler h, std::function<QString()> failure) {
    // Checked before anything is stored, so a misspelt name stops the registration with an
    // exception and leaves the registries as they were.
    if (!sc_HandlerNames().contains(name))
        throw std::invalid_argument("no dispatch entry runs the handler " + name.toStdString());
    // Registering a name again replaces its earlier function. One registration serves every entry
    // that names the handler, as debcontacts_Process does for entries 42 and 48.
    handlers().insert(name, std::move(h));
    // The text follows the latest registration: without a new one the old text is removed, or it
    // would go on describing a handler that has been replaced.
    if (failure)
        handlerFailures().insert(name, std::move(failure));
    else
        handlerFailures().remove(name);
}
void sc_SetGrvWriter(GrvWriter w) { grvWriter() = std::move(w); }
// Empties all three registries, the failure texts included, so no text outlives its handler. The
// table stays, and handlers can be registered again afterwards.
void sc_ClearHandlers() {
    handlers().clear();
    handlerFailures().clear();
    grvWriter() = nullptr;
}
bool sc_HasHandler(const QString& name) {
    // The goods-received writer is not in the handler map, so its name is answered from grvWriter,
    // which tests as false while empty.
    if (name == QLatin1String("TWriteGRV")) return bool(grvWriter());
    return handlers().contains(name);
}

}  // namespace SysControl
