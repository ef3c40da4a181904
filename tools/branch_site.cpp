// Demo and set-up tool: makes a site on the embedded engine, waits for its queue, reports.
//   branch_site make <folder>            the five databases, the configuration file, a queue
//   branch_site wait <folder> <seconds>  until head office has no waiting row of the branch
//   branch_site report <folder>          each trigger row's outcome and the branch's rows, then
//                                        the rows that did not end "9" and why (1: one was
//                                        not meant to)
//   branch_site --help                   the usage
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QThread>
#include <cstdio>

#include "SiteSchema.h"
#include "demo/DemoArea.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbField.h"
#include "triggers/SysControl.h"

namespace {

// The demo statements in make() and the count in waiting() spell out the same company and branch
// as literals, as does the configuration file; changing these two constants alone would split the
// site between two branches.
const char* kCO = "01";
const char* kBranch = "002";

// Reads a cell through DbField, so that values of whatever column type come out as text. Row and
// column are not checked here: the caller must know that they exist.
QString text(const db::DbResult& r, int row, int col) {
    return db::DbField(r.columns[col].name, r.rows[row][col], false).asString();
}

void out(const QString& s) { std::printf("%s\n", s.toLocal8Bit().constData()); }

// The rows meant to end other than "9", one a line: RecID, status and why, separated by tabs.
QString meantFile(const QString& site) { return site + QStringLiteral("/demo-meant.txt"); }

// The queue went into an empty SvrTrig in its order, so its n-th row has the n-th RecID.
bool writeMeant(const QString& site, db::DbConnection& hq, const QStringList& queue) {
    // Read back only after the queue was inserted, since the numbers do not exist before that.
    // Sorting by RecID is what lets index i stand for the same row in both lists.
    const auto ids = hq.select(QStringLiteral("SELECT RecID FROM SvrTrig ORDER BY RecID"));
    QFile f(meantFile(site));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    for (int i = 0; i < queue.size() && i < ids.rows.size(); ++i) {
        // The lookup key is the full text of the statement, so it must be queued exactly as it was
        // registered, and two rows with identical text would share one entry.
        const auto m = demo::meantRows().constFind(queue[i]);
        if (m == demo::meantRows().constEnd()) continue;
        // A reason must hold no tab or line break: readMeant splits on both and drops a line that
        // does not give exactly three parts.
        f.write((text(ids, i, 0) + u'\t' + m->status + u'\t' + m->why + u'\n').toUtf8());
    }
    return f.error() == QFile::NoError;
}

// Gives the expected outcomes keyed by RecID as text. Without a readable file the map is empty,
// and notNine then counts each finished row that did not end "9" as not meant.
QHash<QString, demo::Meant> readMeant(const QString& site) {
    QHash<QString, demo::Meant> meant;
    QFile f(meantFile(site));
    if (!f.open(QIODevice::ReadOnly)) return meant;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u'\t');
        if (parts.size() == 3) meant.insert(parts[0], {parts[1], parts[2]});
    }
    return meant;
}

// Fills the new databases in an order that matters: first the service settings, then the data at
// both ends, and the trigger rows last. Returns 0, or 2 when the configuration file or the list of
// meant outcomes cannot be written; an EDatabaseError passes through to main, which ends with 1.
int make(const QString& site) {
    if (!sitetools::makeSiteFiles(site)) return 2;

    // The service row ties the two ends together: the local database is VORBranch and the remote
    // one is VORHQ, the same names that openDatabase is given below.
    auto common = sitetools::openDatabase(site, QStringLiteral("VORCommon"));
    common->execute(
        QStringLiteral("INSERT INTO vcServices (Suite, SvrName, DefCO, DefBranch, LocDBConnector, "
                       "LocDBHost, LocDBDBase, LocDBUser, "
                       "LocDBPswd, StartTime, EndTime, RemDBConnector, RemDBHost, RemDBDBase, "
                       "RemDBUser, RemDBPswd, RunInterval0, "
                       "RunInterval1, AutoStart) VALUES ('VORELAN', 'ZUZUZ', '01', '002', "
                       "'SQLite', 'db', 'VORBranch', '', '', "
                       "'00:00:00', '23:59:59', 'SQLite', 'db', 'VORHQ', '', '', 2, 60, 'Y') ;\r\n"
                       "INSERT INTO vcSettings (DBDBase) VALUES ('VORBranch') ;\r\n"
                       "INSERT INTO vcSettings (DBDBase) VALUES ('VORHQ') ;"));
    // DEMO2 starts here as "Coffee 250g" while head office has "Coffee 500g", so the report shows
    // whether the change arrived. DEMO3 is put in at the branch only, to match the STKMSD row of
    // the queue.
    auto branch = sitetools::openDatabase(site, QStringLiteral("VORBranch"));
    branch->execute(QStringLiteral(
        "INSERT INTO SysBranch (CO, Branch, BrName, Online) VALUES ('01', '002', 'Demo Branch', "
        "'Y') ;\r\n"
        "INSERT INTO SysBRShare (CO, BRANCH, SHSTK, SHCRD, SHDEB, SHGLG, SHPUR, SHVIP) "
        "VALUES ('01', '002', '002', '002', '002', '002', '002', '002') ;\r\n"
        // Items the branch holds already: one head office changed, one it removed.
        "INSERT INTO STKMaster (CO, Branch, StockCode, LinkCode, Description1, Units, Status) "
        "VALUES ('01', '002', 'DEMO2', '', 'Coffee 250g', 1, 'A') ;\r\n"
        "INSERT INTO STKMaster (CO, Branch, StockCode, LinkCode, Description1, Units, Status) "
        "VALUES ('01', '002', 'DEMO3', '', 'Discontinued biscuits', 1, 'A') ;"));
    // Head office: what the demo's trigger rows ask the branch to take over.
    auto hq = sitetools::openDatabase(site, QStringLiteral("VORHQ"));
    // DEMO1 goes in at head office and not at the branch, so its STKMS row has to bring a new
    // item. The doubled quote in "100''s" is SQL's way to write one apostrophe inside a text.
    hq->execute(QStringLiteral(
        "INSERT INTO SysBranch (CO, Branch, BrName, Online) VALUES ('01', '001', 'Head Office', "
        "'Y') ;\r\n"
        "INSERT INTO SysBranch (CO, Branch, BrName, Online) VALUES ('01', '002', 'Demo Branch', "
        "'Y') ;\r\n"
        "INSERT INTO STKMaster (CO, Branch, StockCode, LinkCode, Description1, Units, Status) "
        "VALUES ('01', '002', 'DEMO1', '', 'Rooibos tea 100''s', 1, 'A') ;\r\n"
        "INSERT INTO STKMaster (CO, Branch, StockCode, LinkCode, Description1, Units, Status) "
        "VALUES ('01', '002', 'DEMO2', '', 'Coffee 500g', 1, 'A') ;\r\n"
        "INSERT INTO STKPrice (CO, Branch, StockCode, LinkCode, PriceCode, Excl, Incl) "
        "VALUES ('01', '002', 'DEMO1', '', 'R', 40, 46) ;\r\n"
        "INSERT INTO DEBMaster (CO, Branch, Account, Name, DTODate, DTOTime, DTOUser, DTOMacID) "
        "VALUES ('01', '002', 'ACC001', 'Acme Traders', '2026/11/02', '08:15:00', 'HQUSER', "
        "'HQ-PC') ;\r\n"
        "INSERT INTO GLGAccMaster (CO, GLAccNo, AccType, Description, GroupDescription) "
        "VALUES ('01', 1000, 'B', 'Bank', 'Cash') ;"));
    // A point-of-sale sale and a payment of the account, with its balance row of this month.
    const QDate today = QDate::currentDate();
    // Twelve periods for the current year, numbered like the months, so the documents below can
    // use today's month as their AP.
    QStringList periods;
    for (int m = 1; m <= 12; ++m) {
        // The last day comes from stepping a month ahead and a day back, which handles every month
        // length: 2026/02/01 becomes 2026/03/01 and then 2026/02/28.
        const QDate from(today.year(), m, 1);
        periods
            << QStringLiteral(
                   "INSERT INTO SysAP (CO, AP, FromDate, ToDate) VALUES ('01', %1, '%2', '%3') ;")
                   .arg(m)
                   .arg(from.toString(QStringLiteral("yyyy/MM/dd")),
                        from.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy/MM/dd")));
    }
    branch->execute(periods.join(QStringLiteral("\r\n")));
    // Taken from the same `today` as the periods and the AP, so that date, year and month agree
    // even when the clock passes midnight during the run.
    const QString day = today.toString(QStringLiteral("yyyy/MM/dd"));
    // The amounts fit together and should be changed together. The sale has two lines of 46, which
    // make 92, equal to 80 plus 12 VAT and to the card payment. The payment takes off 50, and the
    // balance row holds what remains, 92 - 50 = 42. Each %1 is the day and each %2 the month;
    // arg() replaces all places of a marker at once.
    hq->execute(
        QStringLiteral(
            "INSERT INTO DocHeader (CO, Branch, SourceBranch, TxTp, TillNo, DocNo, Account, "
            "TranDate, Name, TotalExcl, "
            "TotalVAT, TotalIncl, CreditCards, AP, DetailLines) VALUES ('01', '002', '002', "
            "'POSCSH', 'T1', 'INV1001', "
            "'ACC001', '%1', 'Acme Traders', 80, 12, 92, 92, %2, 2) ;\r\n"
            "INSERT INTO DocDetails (CO, Branch, TxTp, TillNo, DocNo, Account, TranDate, LineNo, "
            "StockCode, Description1, "
            "Quantity, PriceIncl, LineTotalIncl, AP) VALUES ('01', '002', 'POSCSH', 'T1', "
            "'INV1001', 'ACC001', '%1', 1, "
            "'DEMO1', 'Rooibos tea 100''s', 1, 46, 46, %2) ;\r\n"
            "INSERT INTO DocDetails (CO, Branch, TxTp, TillNo, DocNo, Account, TranDate, LineNo, "
            "StockCode, Description1, "
            "Quantity, PriceIncl, LineTotalIncl, AP) VALUES ('01', '002', 'POSCSH', 'T1', "
            "'INV1001', 'ACC001', '%1', 2, "
            "'DEMO2', 'Coffee 500g', 1, 46, 46, %2) ;\r\n"
            "INSERT INTO DocPayments (CO, Branch, TxTp, TillNo, DocNo, Account, LineNo, PayCode, "
            "Amount, CardNo, "
            "CardType, TranDate) VALUES ('01', '002', 'POSCSH', 'T1', 'INV1001', 'ACC001', 1, "
            "'CARD', 92, "
            "'4111111111111111', 'VISA', '%1') ;\r\n"
            "INSERT INTO DocHeader (CO, Branch, SourceBranch, TxTp, TillNo, DocNo, Account, "
            "TranDate, Name, TotalIncl, "
            "Cash, AP) VALUES ('01', '002', '002', 'DEBPMT', 'T1', 'PMT2001', 'ACC001', '%1', "
            "'Acme Traders', 50, 50, "
            "%2) ;\r\n"
            "INSERT INTO DocPayments (CO, Branch, TxTp, TillNo, DocNo, Account, LineNo, PayCode, "
            "Amount, TranDate) "
            "VALUES ('01', '002', 'DEBPMT', 'T1', 'PMT2001', 'ACC001', 1, 'CASH', 50, '%1') ;\r\n"
            "INSERT INTO DEBBalance (CO, Branch, DebtorType, Account, AP, DCurr, BCurr, DTODate, "
            "DTOTime, DTOUser, "
            "DTOMacID) VALUES ('01', '002', 'D', 'ACC001', %2, 42, 42, '%1', '08:00:00', 'HQUSER', "
            "'HQ-PC') ;")
            .arg(day)
            .arg(today.month()));
    // Collects the statements instead of running them one by one, because writeMeant later matches
    // them by position to the RecIDs.
    QStringList queue;
    // The members with defaults stand last, so that a row which names no document and is meant to
    // end "9" can leave them out.
    struct Row {
        const char* code;
        const char* stock;
        const char* account;
        const char* price;
        const char* docNo = "";
        const char* status = "";  // not empty: meant to end so, for the reason `why`
        const char* why = "";
    };
    // The order is the order of the RecIDs. DEMO1 comes before its price, and the items and the
    // account come before the sale and the payment that use them. ZZZZZZ carries no status here,
    // so the report expects it to end "9".
    const Row rows[] = {{"SYSBR", "", "", ""},
                        {"  ", "", "", "", "", "1", "blank code: refused by design"},
                        {"ZZZZZZ", "", "", ""},
                        {"STKMS", "DEMO1", "", ""},
                        {"STKSP", "DEMO1", "", "R"},
                        {"DEBMS", "", "ACC001", ""},
                        {"GLGMST", "", "", ""},
                        {"STKMS", "DEMO2", "", ""},
                        {"STKMSD", "DEMO3", "", ""},
                        {"STKMS", "NOSUCH", "", "", "", "2",
                         "stock code NOSUCH: head office has no such item, refused by design"},
                        {"POSCSH", "", "ACC001", "", "INV1001"},
                        {"DEBPMT", "", "ACC001", "", "PMT2001"}};
    for (const Row& r : rows) {
        // All seven values go into a single arg() call, which fills the markers in one pass; a
        // percent sign inside a value would not be taken for a marker.
        const QString statement =
            QStringLiteral(
                "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, StockCode, LinkCode, Account, "
                "PriceCode, "
                "DocNo, CreateDate, CreateTime, CreateUser) VALUES ('0', '%1', '%2', '%3', "
                "'%4', '', '%5', "
                "'%6', '%7', '2026/12/15', '08:00:00', 'HQ') ;")
                .arg(QString::fromLatin1(kCO), QString::fromLatin1(kBranch),
                     QString::fromLatin1(r.code), QString::fromLatin1(r.stock),
                     QString::fromLatin1(r.account), QString::fromLatin1(r.price),
                     QString::fromLatin1(r.docNo));
        // `*r.status` looks at the first character, so an empty status means that nothing is
        // registered and the plain statement is queued.
        queue << (*r.status ? demo::meant(statement, r.status, r.why) : statement);
    }
    // A delivery: a goods-received note of two lines, with its log of receipt.
    hq->execute(QStringLiteral(
        "INSERT INTO STKGRVHEAD (CO, BRANCH, ACCOUNT, TXTP, GRVNO, GRVDATE, DOCNO, DOCTOTALINCL, "
        "DETAILLINES) "
        "VALUES ('01', '002', 'SUP001', 'STKGRV', 'GRV1001', '2026/12/14', 'INV-501', 92, 2) ;\r\n"
        "INSERT INTO STKGRVDETL (CO, BRANCH, ACCOUNT, TXTP, GRVNO, LINENO, STOCKCODE, "
        "DESCRIPTION1, RECVQTY, RECVPRICE) "
        "VALUES ('01', '002', 'SUP001', 'STKGRV', 'GRV1001', 1, 'DEMO1', 'Rooibos tea 100''s', 2, "
        "40) ;\r\n"
        "INSERT INTO STKGRVDETL (CO, BRANCH, ACCOUNT, TXTP, GRVNO, LINENO, STOCKCODE, "
        "DESCRIPTION1, RECVQTY, RECVPRICE) "
        "VALUES ('01', '002', 'SUP001', 'STKGRV', 'GRV1001', 2, 'DEMO2', 'Coffee 500g', 1, 12) "
        ";\r\n"
        "INSERT INTO STKGLOG (CO, BRANCH, ACCOUNT, GRVNO, GRVDATE, RECVDATE, RECVTIME, RECVUSER, "
        "TXTP) "
        "VALUES ('01', '002', 'SUP001', 'GRV1001', '2026/12/14', '2026/12/14', '09:30:00', "
        "'CLERK', 'STKGRV') ;"));
    // The note's figures agree as well: 2 at 40 and 1 at 12 make its total of 92, and its header
    // counts two lines.
    queue << QStringLiteral(
                 "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, DocNo, CreateDate, CreateTime, "
                 "CreateUser) "
                 "VALUES ('0', '%1', '%2', 'STKGRV', 'GRV1001', '2026/12/15', '08:00:00', 'HQ') ;")
                 .arg(QString::fromLatin1(kCO), QString::fromLatin1(kBranch));
    // Each area's own demo rows (tools/demo/*.cpp).
    for (const demo::DemoArea& area : demo::demoAreas()) area.fill(*hq, *branch, queue);
    // The queue goes in as one batch after the data it refers to, so a server already working on
    // this site does not meet a trigger row ahead of its document. Each statement ends in its own
    // semicolon, which the join relies on.
    hq->execute(queue.join(QStringLiteral("\r\n")));
    if (!writeMeant(site, *hq, queue)) return 2;
    out(QStringLiteral("Demo site made in %1 with %2 waiting trigger rows")
            .arg(site)
            .arg(queue.size()));
    return 0;
}

// Counts the rows of this one company and branch that still have status "0". A failed row counts
// as worked off, so reaching zero says nothing about success. Each call opens a connection of its
// own, and COUNT(*) gives a row even for an empty table, so cell 0,0 exists.
int waiting(const QString& site) {
    auto hq = sitetools::openDatabase(site, QStringLiteral("VORHQ"));
    const auto r = hq->select(QStringLiteral(
        "SELECT COUNT(*) FROM SvrTrig WHERE Status = '0' AND CO = '01' AND Branch = '002'"));
    return text(r, 0, 0).toInt();
}

int wait(const QString& site, int seconds) {
    // Four looks a second: the default of 60 seconds gives 240 looks with 250 ms after each. The
    // time of the queries comes on top, so the real wait can be longer. An empty queue returns at
    // the first look, without a pause.
    for (int i = 0; i < seconds * 4; ++i) {
        if (waiting(site) == 0) return 0;
        QThread::msleep(250);
    }
    std::fprintf(stderr, "queue not worked off after %d seconds\n", seconds);
    return 1;
}

// What the values of SvrTrig.Status mean, printed under the outcome table.
const char* const kStatusLegend =
    "Status: \"0\" waiting, \"1\" blank code, \"2\" failed, \"3\" goods-received note not "
    "written,\n"
    "        \"5\" a step of a document failed, \"9\" done.\n"
    "A code without an entry ends \"9\" \"Transaction Successful\" too, without any change at the "
    "branch.";

// The rows that did not end "9", each with why the demo meant it to; a row that ended other
// than meant is named so. Returns how many did.
int notNine(const db::DbResult& r, const QHash<QString, demo::Meant>& meant) {
    // `waiting` is kept apart from `unmeant`: rows not yet handled are printed as a number but do
    // not raise the result.
    int unmeant = 0, waiting = 0;
    QStringList lines;
    for (int i = 0; i < r.rows.size(); ++i) {
        // Columns 0, 1 and 2 must remain RecID, TxTp and Status in the query of report().
        const QString id = text(r, i, 0), status = text(r, i, 2);
        const auto m = meant.constFind(id);
        if (status == QLatin1String("0")) {
            ++waiting;
            continue;
        }
        QString why;
        if (m == meant.constEnd()) {
            // The ordinary case: nothing special was expected and the row ended "9", so it is left
            // out of the list.
            if (status == QLatin1String("9")) continue;
            why = QStringLiteral("NOT MEANT: see its message above");
        } else if (m->status == status) {
            why = m->why;
        } else {
            // Also catches a row that ended "9" although it should have failed: the NOSUCH row is
            // meant to end "2", so a "9" there is listed and counted.
            why = QStringLiteral("NOT MEANT: meant to end \"%1\" (%2)").arg(m->status, m->why);
        }
        // The count goes by the wording, so a changed prefix must be changed here too, and no demo
        // reason may begin with these words.
        if (why.startsWith(QLatin1String("NOT MEANT"))) ++unmeant;
        // A positive width aligns right and a negative one left: "[STKMS]" has seven characters
        // and gets one space, which keeps it under the heading.
        lines << QStringLiteral("%1  %2  %3       %4")
                     .arg(id, 5)
                     .arg(u'[' + text(r, i, 1) + u']', -8)
                     .arg(status)
                     .arg(why);
    }
    out(QStringLiteral("\nRows that did not end \"9\", and why:"));
    out(QStringLiteral("RecID  TxTp      Status  Why"));
    for (const QString& l : lines) out(l);
    if (waiting > 0) out(QStringLiteral("Rows still waiting: %1").arg(waiting));
    if (unmeant > 0)
        out(QStringLiteral("%1 rows did not end as the demo meant them to").arg(unmeant));
    return unmeant;
}

// Prints the outcomes first, then the branch's contents, and last the rows that need explaining.
// The result is the exit code: 1 as soon as one row ended other than meant, else 0.
int report(const QString& site) {
    auto hq = sitetools::openDatabase(site, QStringLiteral("VORHQ"));
    const auto r = hq->select(
        QStringLiteral("SELECT RecID, TxTp, Status, ReturnMsg FROM SvrTrig ORDER BY RecID"));
    out(QStringLiteral("RecID  TxTp      Status  Message"));
    QStringList withoutEntry;
    for (int i = 0; i < r.rows.size(); ++i) {
        const QString code = text(r, i, 1);
        // Carriage returns in a message are turned into spaces, as a terminal would jump back and
        // print over the start of the line.
        out(QStringLiteral("%1  %2  %3       %4")
                .arg(text(r, i, 0), 5)
                .arg(u'[' + code + u']', -8)
                .arg(text(r, i, 2))
                .arg(text(r, i, 3).replace(u'\r', u' ')));
        // Asks the dispatcher's table linked into this tool, not the database. Blank codes are
        // left out because the legend gives them a status of their own, "1".
        if (!code.trimmed().isEmpty() && SysControl::sc_EntriesFor(code).isEmpty())
            withoutEntry << QStringLiteral("%1 [%2]").arg(text(r, i, 0), code);
    }
    out(QString::fromLatin1(kStatusLegend));
    if (!withoutEntry.isEmpty())
        out(QStringLiteral("Rows without an entry: ") + withoutEntry.join(QStringLiteral(", ")));
    auto branch = sitetools::openDatabase(site, QStringLiteral("VORBranch"));
    // The table list comes from SQLite's own catalogue, so a table added to the schema appears
    // without a change here. Names starting with "sqlite" are the engine's internal tables.
    const auto t =
        branch->select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                      "name NOT LIKE 'sqlite%' ORDER BY name"));
    const auto items = branch->select(QStringLiteral(
        "SELECT StockCode, LinkCode, Description1, Status FROM STKMaster ORDER BY StockCode, "
        "LinkCode"));
    out(QStringLiteral("\nBranch stock items (stock code, link code, description, status):"));
    for (int i = 0; i < items.rows.size(); ++i)
        out(QStringLiteral("  %1  %2  %3  %4")
                .arg(text(items, i, 0), -8)
                .arg(text(items, i, 1), -8)
                .arg(text(items, i, 2), -24)
                .arg(text(items, i, 3)));
    out(QStringLiteral("\nBranch tables holding rows:"));
    for (int i = 0; i < t.rows.size(); ++i) {
        const QString name = text(t, i, 0);
        // A table name cannot be passed as a bound value, so it is put into the text, in brackets
        // so that unusual names still parse.
        const auto c = branch->select(QStringLiteral("SELECT COUNT(*) FROM [%1]").arg(name));
        const int n = text(c, 0, 0).toInt();
        if (n > 0) out(QStringLiteral("  %1: %2").arg(name, -24).arg(n));
    }
    // notNine prints its part of the report as well as counting, so it has to be called even where
    // the number is not wanted.
    return notNine(r, readMeant(site)) > 0 ? 1 : 0;
}

// The default of 60 seconds named here is set in main; the two must be kept equal.
const char* const kUsage =
    "usage: branch_site make <folder>            a demo site: its databases, configuration file "
    "and queue\n"
    "       branch_site wait <folder> [seconds]  until the site's queue is worked off (default 60 "
    "seconds)\n"
    "       branch_site report <folder>          each trigger row's outcome and the branch's rows\n"
    "       branch_site --help                   this text\n";

// A wrong command line: what is wrong, then the usage, on standard error.
int wrongArguments(const QString& what) {
    std::fprintf(stderr, "branch_site: %s\n%s", what.toLocal8Bit().constData(), kUsage);
    // The same code that make() gives for a file it cannot write; 1 is kept for trouble met while
    // working on the site.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return wrongArguments(QStringLiteral("no command"));
    const QString command = args[0];
    // Looked at before the number of arguments, so help works with or without anything after it.
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        std::printf("%s", kUsage);
        return 0;
    }
    // The limit includes the command itself: "wait folder 30" is three arguments, while make and
    // report stop at two.
    const int most = command == QLatin1String("wait") ? 3 : 2;
    // Comes before the check for a folder, so a mistyped command alone is reported as unknown and
    // not as lacking a folder.
    if (command != QLatin1String("make") && command != QLatin1String("wait") &&
        command != QLatin1String("report"))
        return wrongArguments(QStringLiteral("unknown command ") + command);
    if (args.size() < 2) return wrongArguments(QStringLiteral("no folder"));
    if (args.size() > most) return wrongArguments(QStringLiteral("too many arguments"));
    int seconds = 60;
    // Three arguments can only mean wait here, since the limit above has turned away the other
    // commands.
    if (args.size() == 3) {
        bool ok = false;
        seconds = args[2].toInt(&ok);
        // "abc" and "1.5" fail the conversion, "0" and "-5" fail the comparison; each ends in the
        // same message with the text as typed.
        if (!ok || seconds <= 0)
            return wrongArguments(QStringLiteral("seconds must be a whole number above 0: ") +
                                  args[2]);
    }
    // Made absolute once, so that each path built from it is a full one and make() prints where
    // the site really lies.
    const QString site = QDir(args[1]).absolutePath();
    try {
        if (command == QLatin1String("make")) return make(site);
        if (command == QLatin1String("wait")) return wait(site, seconds);
        // Needs no test of its own: the command check above lets only make, wait and report
        // through.
        return report(site);
    } catch (const db::EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
}
