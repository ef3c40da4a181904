#include "data/SysVoz.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "data/LogOutput.h"
#include "data/SqlValues.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "platform/db/TSqlDialect.h"
#include "platform/host/Clock.h"
#include "platform/host/OwnerFile.h"
#include "platform/ui/Reporter.h"

namespace SysVoz {

QString sSvrName, sSuite, sExePath, sExeName, sMacAddress, sMachineName, sProgramVersion,
    sSystemVersion, sConnector;
QString sCmnHost, sCmnDBName, sCmnUser, sCmnPswd;
QString sLocDBConnector, sLocDBHost, sLocDBDBase, sLocDBUser, sLocDBPswd;
QString sRemDBConnector, sRemDBHost, sRemDBDBase, sRemDBUser, sRemDBPswd;
QString sLocVPNConnector, sLocVPNHost, sLocVPNDBase, sLocVPNUser, sLocVPNPswd;
QString sRemVPNConnector, sRemVPNHost, sRemVPNDBase, sRemVPNUser, sRemVPNPswd;
QString sTillHost, sTillDBName, sTillUser, sTillPswd;
QString sCnfLocalHost, sCnfLocalDBName, sCnfLocalUser, sCnfLocalPswd;
QString sCnfFolder, sHostedSvcMarker;
int sRunInterval0 = 0, sRunInterval1 = 0;
QString sStartTime, sEndTime, sAppType, sAppName, sAppActive;
int sAppID = 0;
QString sStoreURL, sOAuthConsumerKey, sOAuthConsumerSecret, sFileURL, sFileLocation;
QString sFTPHost, sFTPUsername, sFTPPassword;
int sFTPPort = 0;
namespace {
BranchContext g_branch;
TriggerRow g_row;
TriggerOutcome g_outcome;
}  // namespace
BranchContext& branchContext() { return g_branch; }
TriggerRow& triggerRow() { return g_row; }
TriggerOutcome& triggerOutcome() { return g_outcome; }

QString &sCO = g_branch.sCO, &sBranch = g_branch.sBranch, &sOnline = g_branch.sOnline;
QString &sShareCO = g_branch.sShareCO, &sShareBranch = g_branch.sShareBranch;
QString &sShareSTK = g_branch.sShareSTK, &sShareDEB = g_branch.sShareDEB,
        &sShareCRD = g_branch.sShareCRD, &sShareGLG = g_branch.sShareGLG,
        &sSharePUR = g_branch.sSharePUR, &sShareVIP = g_branch.sShareVIP;
QString sBrName, sDefCO, sDefBranch;
QString sToday;
int sCurAP = 0;
QString sCurAPFrom, sCurAPTo;
QString sLastSTKBDT;
int sSTKBDTSecs = 0;
qint64& sTrigRecID = g_row.sTrigRecID;
QString &sTrigCO = g_row.sTrigCO, &sTrigBranch = g_row.sTrigBranch, &sTrigTxTp = g_row.sTrigTxTp,
        &sTrigStockCode = g_row.sTrigStockCode, &sTrigLinkCode = g_row.sTrigLinkCode;
QString &sTrigDescription1 = g_row.sTrigDescription1, &sTrigPriceCode = g_row.sTrigPriceCode,
        &sTrigAccount = g_row.sTrigAccount, &sTrigSubAccount = g_row.sTrigSubAccount,
        &sTrigDocNo = g_row.sTrigDocNo;
QString &sTrigText1 = g_row.sTrigText1, &sTrigText2 = g_row.sTrigText2,
        &sTrigText3 = g_row.sTrigText3;
QString &sTrigCreateDate = g_row.sTrigCreateDate, &sTrigCreateTime = g_row.sTrigCreateTime,
        &sTrigCreateUser = g_row.sTrigCreateUser, &sTrigCreateMacID = g_row.sTrigCreateMacID;
QString& sTrigStatus = g_outcome.sTrigStatus;
QString& sErrorMsg = g_outcome.sErrorMsg;
QString& sReturnMsg = g_outcome.sReturnMsg;
QString sStatus, sMessage;
QString sAudModCode, sAudFormCode, sAudAccount, sAudStockCode, sAudLinkCode;
QString sAudDescription1, sAudFieldName, sAudFieldDesc;
QString sAudOldText, sAudNewText;
double sAudOldValue = 0, sAudNewValue = 0;
QString sAudDTODate, sAudDTOTime, sAudDTOUser, sAudDTOMacID;
QString sWorkStr1, sWorkStr2, sWorkStr3, sWorkStr4, sWorkStr5;
int sWorkInt1 = 0, sWorkInt2 = 0, sWorkInt3 = 0, sWorkInt4 = 0, sWorkInt5 = 0;
double sWorkDbl1 = 0, sWorkDbl2 = 0, sWorkDbl3 = 0, sWorkDbl4 = 0, sWorkDbl5 = 0;
double sWorkDbl6 = 0, sWorkDbl7 = 0, sWorkDbl8 = 0, sWorkDbl9 = 0, sWorkDbl10 = 0;
SqlBuffer SQLMemo1, SQLMemo2;
QStringList ErrorList;

namespace {
QStringList g_log;
LogSink g_sink;
bool g_stdout = false;
// When the log last let the window handle its messages.
QElapsedTimer g_lastPump;
constexpr qint64 kPumpEveryMs = 100;
}  // namespace

void resetGlobals() {
    for (QString* s : {&sSvrName,
                       &sSuite,
                       &sExePath,
                       &sExeName,
                       &sMacAddress,
                       &sMachineName,
                       &sProgramVersion,
                       &sSystemVersion,
                       &sConnector,
                       &sCmnHost,
                       &sCmnDBName,
                       &sCmnUser,
                       &sCmnPswd,
                       &sLocDBConnector,
                       &sLocDBHost,
                       &sLocDBDBase,
                       &sLocDBUser,
                       &sLocDBPswd,
                       &sRemDBConnector,
                       &sRemDBHost,
                       &sRemDBDBase,
                       &sRemDBUser,
                       &sRemDBPswd,
                       &sLocVPNConnector,
                       &sLocVPNHost,
                       &sLocVPNDBase,
                       &sLocVPNUser,
                       &sLocVPNPswd,
                       &sRemVPNConnector,
                       &sRemVPNHost,
                       &sRemVPNDBase,
                       &sRemVPNUser,
                       &sRemVPNPswd,
                       &sTillHost,
                       &sTillDBName,
                       &sTillUser,
                       &sTillPswd,
                       &sCnfLocalHost,
                       &sCnfLocalDBName,
                       &sCnfLocalUser,
                       &sCnfLocalPswd,
                       &sCnfFolder,
                       &sHostedSvcMarker,
                       &sStartTime,
                       &sEndTime,
                       &sAppType,
                       &sAppName,
                       &sAppActive,
                       &sStoreURL,
                       &sOAuthConsumerKey,
                       &sOAuthConsumerSecret,
                       &sFileURL,
                       &sFileLocation,
                       &sFTPHost,
                       &sFTPUsername,
                       &sFTPPassword,
                       &sCO,
                       &sBranch,
                       &sBrName,
                       &sOnline,
                       &sDefCO,
                       &sDefBranch,
                       &sShareCO,
                       &sShareBranch,
                       &sShareSTK,
                       &sShareDEB,
                       &sShareCRD,
                       &sShareGLG,
                       &sSharePUR,
                       &sShareVIP,
                       &sToday,
                       &sCurAPFrom,
                       &sCurAPTo,
                       &sLastSTKBDT,
                       &sTrigStatus,
                       &sTrigCO,
                       &sTrigBranch,
                       &sTrigTxTp,
                       &sTrigStockCode,
                       &sTrigLinkCode,
                       &sTrigDescription1,
                       &sTrigPriceCode,
                       &sTrigAccount,
                       &sTrigSubAccount,
                       &sTrigDocNo,
                       &sTrigText1,
                       &sTrigText2,
                       &sTrigText3,
                       &sTrigCreateDate,
                       &sTrigCreateTime,
                       &sTrigCreateUser,
                       &sTrigCreateMacID,
                       &sStatus,
                       &sErrorMsg,
                       &sReturnMsg,
                       &sMessage,
                       &sAudModCode,
                       &sAudFormCode,
                       &sAudAccount,
                       &sAudStockCode,
                       &sAudLinkCode,
                       &sAudDescription1,
                       &sAudFieldName,
                       &sAudFieldDesc,
                       &sAudOldText,
                       &sAudNewText,
                       &sAudDTODate,
                       &sAudDTOTime,
                       &sAudDTOUser,
                       &sAudDTOMacID,
                       &sWorkStr1,
                       &sWorkStr2,
                       &sWorkStr3,
                       &sWorkStr4,
                       &sWorkStr5})
        s->clear();
    for (int* i : {&sRunInterval0, &sRunInterval1, &sAppID, &sFTPPort, &sCurAP, &sSTKBDTSecs,
                   &sWorkInt1, &sWorkInt2, &sWorkInt3, &sWorkInt4, &sWorkInt5})
        *i = 0;
    for (double* d : {&sAudOldValue, &sAudNewValue, &sWorkDbl1, &sWorkDbl2, &sWorkDbl3, &sWorkDbl4,
                      &sWorkDbl5, &sWorkDbl6, &sWorkDbl7, &sWorkDbl8, &sWorkDbl9, &sWorkDbl10})
        *d = 0;
    sTrigRecID = 0;
    g_outcome.connectionFault = false;
    g_outcome.connectionFaultText.clear();
    sSvrName = QStringLiteral("ZUZUZ");
    sSuite = QStringLiteral("VORELAN");
    sConnector = QStringLiteral("SQLOLEDB.1");
    SQLMemo1.clear();
    SQLMemo2.clear();
    ErrorList.clear();
    g_log.clear();
}

QString sg_Trim(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32) ++b;
    while (e > b && s[e - 1].unicode() <= 32) --e;
    return s.mid(b, e - b);
}

db::Batch SqlBuffer::batch(qsizetype from, qsizetype count) const {
    db::Batch out;
    const qsizetype end = count < 0 ? size() : qMin(size(), from + count);
    for (qsizetype i = from; i < end; ++i) out.add(m_lines[size_t(i)]);
    return out;
}

QStringList SqlBuffer::lines() const {
    QStringList out;
    out.reserve(size());
    for (const db::Batch& b : m_lines) out << b.text();
    return out;
}

namespace {
bool addTo(SqlBuffer& buf, const QString& sql, const QString& mode) {
    if (mode == QLatin1String("NEW")) buf.clear();
    const QString t = sg_Trim(sql);
    if (!t.isEmpty()) buf.append(t + QStringLiteral(" ;"));
    return true;
}

bool addTo(SqlBuffer& buf, db::Shaped sql, const QString& mode) {
    if (mode == QLatin1String("NEW")) buf.clear();
    sql.trim();
    if (!sql.isEmpty()) buf.append(std::move(sql));
    return true;
}
}  // namespace

bool sg_AddSQL(const QString& sql, const QString& mode) { return addTo(SQLMemo1, sql, mode); }
bool sg_AddSQL2(const QString& sql, const QString& mode) { return addTo(SQLMemo2, sql, mode); }
bool sg_AddSQL(db::Shaped sql, const QString& mode) {
    return addTo(SQLMemo1, std::move(sql), mode);
}
bool sg_AddSQL2(db::Shaped sql, const QString& mode) {
    return addTo(SQLMemo2, std::move(sql), mode);
}
void sg_ClearSQL(int buffer) { (buffer == 1 ? SQLMemo1 : SQLMemo2).clear(); }

const QStringList& secretColumns() {
    // Passwords and PINs that handlers copy, the supervisor's card and the payment card.
    static const QStringList cols = {
        QStringLiteral("UserPswd"),    QStringLiteral("ECommPswd"),   QStringLiteral("StokvelPswd"),
        QStringLiteral("SerialPin"),   QStringLiteral("SuperCardNo"), QStringLiteral("CardNo"),
        QStringLiteral("CardExpDate"), QStringLiteral("CardCVC"),     QStringLiteral("CardName")};
    return cols;
}

namespace {

using db::tsql::SqlToken;
using TK = SqlToken::Kind;

bool isText(const SqlToken& t) { return t.kind == TK::String || t.kind == TK::NString; }

// The values of secret columns in the batch, found with the engine's own tokenizer: assignments
// and comparisons (Secret = 'x'), and the values of INSERT ... VALUES rows and INSERT ... SELECT
// lists whose column list names a secret column.
class SecretFinder {
  public:
    explicit SecretFinder(const QString& batch)
        : m_s(batch), m_t(db::tsql::tokenize(batch)), m_blank(m_t.size()) {}

    QString blanked() {
        for (size_t k = 0; k < m_t.size(); ++k) {
            if (isName(k) && isSecret(k) && isPunct(k + 1, u'=') && k + 2 < m_t.size()) {
                if (isText(m_t[k + 2])) m_blank[k + 2] = true;
                // A value holding NULs: CONCAT('piece', CHAR(0), 'piece')
                if (isWord(k + 2, "CONCAT") && isPunct(k + 3, u'(')) {
                    int depth = 0;
                    for (size_t p = k + 3; p < m_t.size(); ++p) {
                        if (isPunct(p, u'('))
                            ++depth;
                        else if (isPunct(p, u')') && --depth == 0)
                            break;
                        else if (isText(m_t[p]))
                            m_blank[p] = true;
                    }
                }
            }
            if (isWord(k, "INSERT")) insert(k);
        }
        QString out;
        out.reserve(m_s.size());
        qsizetype at = 0;
        for (size_t k = 0; k < m_t.size(); ++k) {
            if (!m_blank[k]) continue;
            out += QStringView(m_s).mid(at, m_t[k].start - at);
            out += m_t[k].kind == TK::NString ? m_s.mid(m_t[k].start, 1) + QStringLiteral("''")
                                              : QStringLiteral("''");
            at = m_t[k].start + m_t[k].len;
        }
        out += QStringView(m_s).mid(at);
        return out;
    }

  private:
    QStringView text(size_t k) const { return QStringView(m_s).mid(m_t[k].start, m_t[k].len); }
    bool isPunct(size_t k, QChar c) const {
        return k < m_t.size() && m_t[k].kind == TK::Punct && m_s.at(m_t[k].start) == c;
    }
    bool isWord(size_t k, const char* w) const {
        return k < m_t.size() && m_t[k].kind == TK::Word &&
               text(k).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isName(size_t k) const {
        return k < m_t.size() && (m_t[k].kind == TK::Word || m_t[k].kind == TK::BracketName ||
                                  m_t[k].kind == TK::QuotedName);
    }
    bool isSecret(size_t k) const {
        QStringView n = text(k);
        if (m_t[k].kind != TK::Word) n = n.mid(1, n.size() - 2);
        for (const auto& c : secretColumns())
            if (n.compare(c, Qt::CaseInsensitive) == 0) return true;
        return false;
    }

    // INSERT [INTO] name [. name ...] ( columns ) VALUES ( ... ) [, ( ... )] | SELECT list
    void insert(size_t k) {
        size_t p = k + 1;
        if (isWord(p, "INTO")) ++p;
        while (isName(p) && (isPunct(p + 1, u'.'))) p += 2;
        if (!isName(p) || !isPunct(p + 1, u'(')) return;
        p += 2;
        std::vector<bool> secret(1, false);
        for (; p < m_t.size() && !isPunct(p, u')'); ++p) {
            if (isPunct(p, u','))
                secret.push_back(false);
            else if (isName(p) && isSecret(p))
                secret.back() = true;
        }
        if (std::find(secret.begin(), secret.end(), true) == secret.end()) return;
        ++p;
        if (isWord(p, "VALUES")) {
            ++p;
            while (isPunct(p, u'(')) {
                p = values(p + 1, secret, u')');
                if (!isPunct(p, u')')) return;
                ++p;
                if (!isPunct(p, u',')) return;
                ++p;
            }
        } else if (isWord(p, "SELECT")) {
            values(p + 1, secret, QChar());
        }
    }

    // One row's values from p: the texts of secret columns are blanked. Ends at `close` at the
    // row's own depth (a ")" of VALUES), or at FROM, ";" or the end for a SELECT list.
    size_t values(size_t p, const std::vector<bool>& secret, QChar close) {
        int depth = 0;
        size_t col = 0;
        for (; p < m_t.size(); ++p) {
            if (isPunct(p, u'(')) {
                ++depth;
            } else if (isPunct(p, u')')) {
                if (depth == 0) return p;
                --depth;
            } else if (depth == 0 && isPunct(p, u',')) {
                ++col;
            } else if (depth == 0 && close.isNull() && (isWord(p, "FROM") || isPunct(p, u';'))) {
                return p;
            } else if (isText(m_t[p]) && col < secret.size() && secret[col]) {
                m_blank[p] = true;
            }
        }
        return p;
    }

    const QString& m_s;
    std::vector<SqlToken> m_t;
    std::vector<bool> m_blank;
};

}  // namespace

QString sg_BlankSecrets(const QString& batch) { return SecretFinder(batch).blanked(); }

namespace {

bool writeErrorFile(const QString& batch) {
    QFile f(QStringLiteral("SQLError.TXT"));
    if (!host::openOwnerOnly(f, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream ts(&f);
    ts.setEncoding(QStringConverter::Utf8);
    ts << sg_BlankSecrets(batch);
    ts.flush();
    return f.error() == QFile::NoError;
}

// The command of the last run that failed, counted from 0; -1 when the run succeeded.
int g_failedPart = -1;

}  // namespace

// A failed run: its failed command goes to SQLError.TXT, the message to sErrorMsg and the log.
void sg_ReportFailedRun(const QString& failed, const QString& dbMessage, const QString& prefix,
                        bool collect) {
    QString msg = prefix + QStringLiteral("\r\r") + dbMessage;
    // A copy of the failed batch that cannot be written must not go unnoticed, and the message
    // must not send anyone to an older copy: it says so first, where the cut cannot reach.
    if (!writeErrorFile(failed)) {
        QFile::remove(QStringLiteral("SQLError.TXT"));
        QString runner = prefix;
        runner.replace(QLatin1String(" Check SQLError.TXT : "), QLatin1String(" : "));
        msg = QStringLiteral("SQLError.TXT NOT WRITTEN - ") + runner + QStringLiteral("\r\r") +
              dbMessage;
    }
    sErrorMsg = SqlValues::cut(msg, 200);
    if (collect) sg_CollectError(sErrorMsg);
    sg_WriteLog(sErrorMsg);
}

bool sg_RunCommands(const QStringList& commands, db::DbConnection& conn, db::DbQuery& q,
                    const QString& prefix, bool collect) {
    std::vector<db::Batch> batches;
    batches.reserve(size_t(commands.size()));
    for (const QString& c : commands) batches.emplace_back(c);
    return sg_RunCommands(batches, conn, q, prefix, collect);
}

bool sg_RunCommands(const std::vector<db::Batch>& commands, db::DbConnection& conn, db::DbQuery& q,
                    const QString& prefix, bool collect) {
    g_failedPart = -1;
    QList<int> todo;
    for (int i = 0; i < int(commands.size()); ++i)
        if (!commands[size_t(i)].isBlank()) todo << i;
    if (todo.isEmpty()) return true;
    QString dbMessage;
    int failedPart = todo.first();
    try {
        db::DbTransaction tx(conn);  // rolled back on the way out unless committed
        q.setConnection(&conn);
        q.close();
        for (int i : todo) {
            failedPart = i;
            conn.execute(commands[size_t(i)]);
        }
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        dbMessage = db::messageOf(e);
    }
    g_failedPart = failedPart;
    // The failed command's text is made here, for SQLError.TXT.
    sg_ReportFailedRun(commands[size_t(failedPart)].text(), dbMessage, prefix, collect);
    return false;
}

int sg_FailedPart() { return g_failedPart; }

namespace {
// The window's lines not shown yet: shown together, so a busy tick repaints the log once a batch.
QStringList g_sinkLines;
bool g_sinkCleared = false;
bool g_sinkFlushArmed = false;
QElapsedTimer g_lastSinkFlush;

void flushSink() {
    g_lastSinkFlush.start();
    if (!g_sink || (g_sinkLines.isEmpty() && !g_sinkCleared)) return;
    const QString lines = g_sinkLines.join(u'\n');
    const bool cleared = g_sinkCleared;
    g_sinkLines.clear();
    g_sinkCleared = false;
    g_sink(lines, cleared);
}
}  // namespace

void sg_WriteLog(const QString& text) {
    const QDateTime now = host::now();
    const QString prefix = LogOutput::prefix(now);
    const QString line = prefix + text;
    const bool cleared = g_log.size() > 2000;
    if (cleared) g_log.clear();
    g_log.append(line);
    // A message holding carriage returns would overwrite itself on a terminal; a journal shows
    // each thing once, the window and the log keep every line.
    if (g_stdout) LogOutput::line(prefix, text);
    if (g_sink) {
        if (cleared) {
            g_sinkLines.clear();
            g_sinkCleared = true;
        }
        g_sinkLines.append(line);
        if (!g_lastSinkFlush.isValid() || g_lastSinkFlush.elapsed() >= LogOutput::kLatestMs) {
            flushSink();
        } else if (!g_sinkFlushArmed && QCoreApplication::instance()) {
            // Lines that come just before a quiet spell still show within the interval.
            g_sinkFlushArmed = true;
            QTimer::singleShot(LogOutput::kLatestMs, [] {
                g_sinkFlushArmed = false;
                flushSink();
            });
        }
    }
    // The window handles its messages (Stop, signals, a repaint) at most every 100 ms: a line
    // each time would repaint it four times a trigger row.
    if (!g_lastPump.isValid() || g_lastPump.elapsed() >= kPumpEveryMs) {
        g_lastPump.start();
        ui::processMessages();
    }
}

void sg_FlushLog() {
    flushSink();
    LogOutput::flush();
}

namespace {
// Message boxes shown without a display reach the log too.
[[maybe_unused]] const bool g_reporterLogs =
    (ui::setLogSink(&sg_WriteLog), ui::setLogFlush(&LogOutput::flush), true);
}  // namespace

const QStringList& logLines() { return g_log; }

void sg_CollectError(const QString& text) {
    const QString repeated = text + QStringLiteral(" (repeated ");
    for (QString& line : ErrorList) {
        if (line == text) {
            line = repeated + QStringLiteral("2 times)");
            return;
        }
        if (line.startsWith(repeated) && line.endsWith(QStringLiteral(" times)"))) {
            bool ok = false;
            const int n = line.mid(repeated.size(), line.size() - repeated.size() - 7).toInt(&ok);
            if (ok) {
                line = repeated + QString::number(n + 1) + QStringLiteral(" times)");
                return;
            }
        }
    }
    ErrorList.append(text);
}

void sg_PostError(const QString& text, bool wait) {
    sg_CollectError(text);
    // The headless reporter logs what it shows; a box reporter does not.
    if (!dynamic_cast<ui::HeadlessReporter*>(&ui::reporter())) sg_WriteLog(text);
    if (wait)
        ui::showError(text);
    else
        ui::postError(text);
}
void setLogSink(LogSink sink) {
    // Lines not shown yet are dropped: the view they were for may be gone.
    g_sinkLines.clear();
    g_sinkCleared = false;
    g_sink = std::move(sink);
}
void setLogToStdout(bool on) {
    g_stdout = on;
    LogOutput::setStream(on ? stdout : nullptr);
}

QString sg_HeadlessLines(const QString& head, const QString& text) {
    return ui::headlessLines(head, text);
}

}  // namespace SysVoz
