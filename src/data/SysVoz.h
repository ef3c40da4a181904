#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "data/TriggerContract.h"
#include "platform/db/DbBatch.h"

namespace db {
class DbConnection;
class DbQuery;
}  // namespace db

// The server-wide globals and the shared batch and log routines of the branch server.
namespace SysVoz {

// ---- Server identity -------------------------------------------------------------------------
extern QString sSvrName;  // "ZUZUZ"
extern QString sSuite;    // "VORELAN"
extern QString sExePath;  // program folder, with a trailing separator
extern QString sExeName;
extern QString sMacAddress;
extern QString sMachineName;
extern QString sProgramVersion;
extern QString sSystemVersion;
extern QString sConnector;  // "[Till] Connector": "SQLite" selects the embedded engine

// ---- Connection settings ---------------------------------------------------------------------
extern QString sCmnHost, sCmnDBName, sCmnUser, sCmnPswd;
extern QString sLocDBConnector, sLocDBHost, sLocDBDBase, sLocDBUser, sLocDBPswd;
extern QString sRemDBConnector, sRemDBHost, sRemDBDBase, sRemDBUser, sRemDBPswd;
extern QString sLocVPNConnector, sLocVPNHost, sLocVPNDBase, sLocVPNUser, sLocVPNPswd;
extern QString sRemVPNConnector, sRemVPNHost, sRemVPNDBase, sRemVPNUser, sRemVPNPswd;
extern QString sTillHost, sTillDBName, sTillUser, sTillPswd;
extern QString sCnfLocalHost, sCnfLocalDBName, sCnfLocalUser, sCnfLocalPswd;
extern QString sCnfFolder;  // folder of the configuration file (embedded databases lie under it)
extern QString sHostedSvcMarker;  // marker of the hosted SQL service; empty never matches

// ---- Service settings ------------------------------------------------------------------------
extern int sRunInterval0;  // seconds between main-loop ticks
extern int sRunInterval1;  // seconds between statistics ticks
extern QString sStartTime, sEndTime;
extern QString sAppType, sAppName, sAppActive;
extern int sAppID;
extern QString sStoreURL, sOAuthConsumerKey, sOAuthConsumerSecret, sFileURL, sFileLocation;
extern QString sFTPHost, sFTPUsername, sFTPPassword;
extern int sFTPPort;

// ---- Branch context --------------------------------------------------------------------------
// The fields of branchContext() (TriggerContract.h).
extern QString &sCO, &sBranch, &sOnline;
extern QString &sShareCO, &sShareBranch;
extern QString &sShareSTK, &sShareDEB, &sShareCRD, &sShareGLG, &sSharePUR, &sShareVIP;
extern QString sBrName;
extern QString sDefCO, sDefBranch;

// ---- Period context --------------------------------------------------------------------------
extern QString sToday;
extern int sCurAP;
extern QString sCurAPFrom, sCurAPTo;

// ---- Self-trigger state ----------------------------------------------------------------------
extern QString sLastSTKBDT;  // date and time of the last STKBDT row, empty after start-up
extern int sSTKBDTSecs;      // interval in seconds; 0 = no STKBDT rows

// ---- Trigger row being dispatched ------------------------------------------------------------
// The fields of triggerRow() (TriggerContract.h).
extern qint64& sTrigRecID;
extern QString &sTrigCO, &sTrigBranch, &sTrigTxTp, &sTrigStockCode, &sTrigLinkCode;
extern QString &sTrigDescription1, &sTrigPriceCode, &sTrigAccount, &sTrigSubAccount, &sTrigDocNo;
extern QString &sTrigText1, &sTrigText2, &sTrigText3;
extern QString &sTrigCreateDate, &sTrigCreateTime, &sTrigCreateUser, &sTrigCreateMacID;

// ---- Trigger outcome -------------------------------------------------------------------------
// The fields of triggerOutcome() (TriggerContract.h).
extern QString& sTrigStatus;
extern QString& sErrorMsg;
extern QString& sReturnMsg;
extern QString sStatus;
extern QString sMessage;

// ---- Audit values ----------------------------------------------------------------------------
extern QString sAudModCode, sAudFormCode, sAudAccount, sAudStockCode, sAudLinkCode;
extern QString sAudDescription1, sAudFieldName, sAudFieldDesc;
extern QString sAudOldText, sAudNewText;
extern double sAudOldValue, sAudNewValue;
extern QString sAudDTODate, sAudDTOTime, sAudDTOUser, sAudDTOMacID;

// ---- Work area -------------------------------------------------------------------------------
extern QString sWorkStr1, sWorkStr2, sWorkStr3, sWorkStr4, sWorkStr5;
extern int sWorkInt1, sWorkInt2, sWorkInt3, sWorkInt4, sWorkInt5;
extern double sWorkDbl1, sWorkDbl2, sWorkDbl3, sWorkDbl4, sWorkDbl5;
extern double sWorkDbl6, sWorkDbl7, sWorkDbl8, sWorkDbl9, sWorkDbl10;

// ---- SQL buffers and collected errors --------------------------------------------------------
// An SQL buffer: one statement a line, each ended by " ;" (a line may hold a command of several).
// A shaped statement keeps its values apart until its batch runs; its line is made only when
// somebody reads it.
class SqlBuffer {
  public:
    void append(const QString& line) { m_lines.emplace_back(line); }
    void append(db::Shaped statement) { m_lines.emplace_back(std::move(statement)); }
    void append(db::Batch command) { m_lines.push_back(std::move(command)); }
    SqlBuffer& operator<<(const QString& line) {
        append(line);
        return *this;
    }
    void clear() { m_lines.clear(); }
    bool isEmpty() const { return m_lines.empty(); }
    qsizetype size() const { return qsizetype(m_lines.size()); }
    // The text of a line.
    QString operator[](qsizetype i) const { return m_lines.at(size_t(i)).text(); }
    // `count` lines from `from` (to the end when count < 0) as one batch.
    db::Batch batch(qsizetype from = 0, qsizetype count = -1) const;
    QStringList lines() const;
    QString join(const QString& separator) const { return lines().join(separator); }

  private:
    std::vector<db::Batch> m_lines;
};
extern SqlBuffer SQLMemo1;     // buffer 1
extern SqlBuffer SQLMemo2;     // buffer 2: the stock item's companion rows
extern QStringList ErrorList;  // errors collected over the run; written to LOGS on close

// Adds an error to the collected errors; one that is there already is kept once, with the
// count of its repeats, so an outage of a night stays readable.
void sg_CollectError(const QString& text);
// An error collected (the run's LOGS/ file holds it), logged, and shown (on standard error
// without a window): without holding the server up, or with `wait` as a message its reader
// closes (an error that ends start-up).
void sg_PostError(const QString& text, bool wait = false);

// Resets every global above to its start value (tests call this between cases).
void resetGlobals();

// Appends one statement, trimmed and ended by " ;"; mode "NEW" empties the buffer first.
bool sg_AddSQL(const QString& sql, const QString& mode = QString());
bool sg_AddSQL2(const QString& sql, const QString& mode = QString());
// The same for a shaped statement (nothing for an empty one).
bool sg_AddSQL(db::Shaped sql, const QString& mode = QString());
bool sg_AddSQL2(db::Shaped sql, const QString& mode = QString());
void sg_ClearSQL(int buffer);
// Runs the commands in order inside one transaction on the connection, through q; blank ones
// are passed over. On an error all of them are rolled back, the command that failed is copied
// to "SQLError.TXT", and sErrorMsg (logged, and collected when `collect`) holds the prefix and
// the database's message. The runs on the data module's connections are in SysVozBatch.h.
bool sg_RunCommands(const QStringList& commands, db::DbConnection& conn, db::DbQuery& q,
                    const QString& prefix, bool collect);
bool sg_RunCommands(const std::vector<db::Batch>& commands, db::DbConnection& conn, db::DbQuery& q,
                    const QString& prefix, bool collect);
// A failed run of commands: the failed command goes to SQLError.TXT, the prefix and the
// database's message to sErrorMsg and the log (and the collected errors when `collect`).
void sg_ReportFailedRun(const QString& failed, const QString& dbMessage, const QString& prefix,
                        bool collect);
// After a failed run of commands: which command failed, counted from 0 (-1 after a success), so
// a handler can tell its clearing command from its writing ones.
int sg_FailedPart();

// The columns whose values are blanked in the copy of a failed batch in "SQLError.TXT".
const QStringList& secretColumns();
// The batch with the quoted values of the secret columns emptied (INSERT lists, UPDATE SET).
QString sg_BlankSecrets(const QString& batch);

// Trims blanks and control characters at both ends (the suite's Trim).
QString sg_Trim(const QString& s);

// ---- The log ---------------------------------------------------------------------------------
// "[mm/dd-hh:mm:ss] text": appended to the log, which is emptied above 2000 lines.
void sg_WriteLog(const QString& text);
// The lines the log holds now.
const QStringList& logLines();
// The window's log view: called with the new lines (several joined by line feeds) at most every
// 100 ms, the lines that came since then waiting at most that long; cleared = the log was
// emptied before the first of them.
using LogSink = std::function<void(const QString& lines, bool cleared)>;
void setLogSink(LogSink sink);
// Headless runs also write the log lines to standard output, in batches written at the latest
// 100 ms after a line came.
void setLogToStdout(bool on);
// Shows and writes every log line now (the end of a tick, of the program).
void sg_FlushLog();
// A message as headless output prints it: the head, then each part between line breaks (CR, LF,
// CR LF) on a line of its own, the later parts indented under the first; empty parts dropped.
QString sg_HeadlessLines(const QString& head, const QString& text);

}  // namespace SysVoz
