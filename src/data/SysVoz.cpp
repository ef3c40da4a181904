#include "data/SysVoz.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>

#include "data/DataUMod.h"
#include "platform/db/DbError.h"
#include "platform/host/Clock.h"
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
QString sCO, sBranch, sBrName, sOnline, sDefCO, sDefBranch, sShareCO, sShareBranch;
QString sShareSTK, sShareDEB, sShareCRD, sShareGLG, sSharePUR, sShareVIP;
QString sToday;
int sCurAP = 0;
QString sCurAPFrom, sCurAPTo;
QString sLastSTKBDT;
int sSTKBDTSecs = 0;
qint64 sTrigRecID = 0;
QString sTrigStatus, sTrigCO, sTrigBranch, sTrigTxTp, sTrigStockCode, sTrigLinkCode;
QString sTrigDescription1, sTrigPriceCode, sTrigAccount, sTrigSubAccount, sTrigDocNo;
QString sTrigText1, sTrigText2, sTrigText3;
QString sTrigCreateDate, sTrigCreateTime, sTrigCreateUser, sTrigCreateMacID;
QString sStatus, sErrorMsg, sReturnMsg, sMessage;
QString sAudModCode, sAudFormCode, sAudAccount, sAudStockCode, sAudLinkCode;
QString sAudDescription1, sAudFieldName, sAudFieldDesc;
QString sAudOldText, sAudNewText;
double sAudOldValue = 0, sAudNewValue = 0;
QString sAudDTODate, sAudDTOTime, sAudDTOUser, sAudDTOMacID;
QString sWorkStr1, sWorkStr2, sWorkStr3, sWorkStr4, sWorkStr5;
int sWorkInt1 = 0, sWorkInt2 = 0, sWorkInt3 = 0, sWorkInt4 = 0, sWorkInt5 = 0;
double sWorkDbl1 = 0, sWorkDbl2 = 0, sWorkDbl3 = 0, sWorkDbl4 = 0, sWorkDbl5 = 0;
double sWorkDbl6 = 0, sWorkDbl7 = 0, sWorkDbl8 = 0, sWorkDbl9 = 0, sWorkDbl10 = 0;
QStringList SQLMemo1, SQLMemo2, ErrorList;

namespace {
QStringList g_log;
LogSink g_sink;
std::function<void(const QString&)> g_batchObserver;
bool g_stdout = false;
// When the log last let the window handle its messages.
QElapsedTimer g_lastPump;
constexpr qint64 kPumpEveryMs = 100;
}  // namespace

void resetGlobals() {
    for (QString* s : {&sSvrName, &sSuite, &sExePath, &sExeName, &sMacAddress, &sMachineName,
                       &sProgramVersion, &sSystemVersion, &sConnector, &sCmnHost, &sCmnDBName,
                       &sCmnUser, &sCmnPswd, &sLocDBConnector, &sLocDBHost, &sLocDBDBase,
                       &sLocDBUser, &sLocDBPswd, &sRemDBConnector, &sRemDBHost, &sRemDBDBase,
                       &sRemDBUser, &sRemDBPswd, &sLocVPNConnector, &sLocVPNHost, &sLocVPNDBase,
                       &sLocVPNUser, &sLocVPNPswd, &sRemVPNConnector, &sRemVPNHost, &sRemVPNDBase,
                       &sRemVPNUser, &sRemVPNPswd, &sTillHost, &sTillDBName, &sTillUser,
                       &sTillPswd, &sCnfLocalHost, &sCnfLocalDBName, &sCnfLocalUser,
                       &sCnfLocalPswd, &sCnfFolder, &sHostedSvcMarker, &sStartTime, &sEndTime,
                       &sAppType, &sAppName, &sAppActive, &sStoreURL, &sOAuthConsumerKey,
                       &sOAuthConsumerSecret, &sFileURL, &sFileLocation, &sFTPHost,
                       &sFTPUsername, &sFTPPassword, &sCO, &sBranch, &sBrName, &sOnline, &sDefCO,
                       &sDefBranch, &sShareCO, &sShareBranch, &sShareSTK, &sShareDEB, &sShareCRD,
                       &sShareGLG, &sSharePUR, &sShareVIP, &sToday, &sCurAPFrom, &sCurAPTo,
                       &sLastSTKBDT, &sTrigStatus, &sTrigCO, &sTrigBranch, &sTrigTxTp,
                       &sTrigStockCode, &sTrigLinkCode, &sTrigDescription1, &sTrigPriceCode,
                       &sTrigAccount, &sTrigSubAccount, &sTrigDocNo, &sTrigText1, &sTrigText2,
                       &sTrigText3, &sTrigCreateDate, &sTrigCreateTime, &sTrigCreateUser,
                       &sTrigCreateMacID, &sStatus, &sErrorMsg, &sReturnMsg, &sMessage,
                       &sAudModCode, &sAudFormCode, &sAudAccount, &sAudStockCode, &sAudLinkCode,
                       &sAudDescription1, &sAudFieldName, &sAudFieldDesc, &sAudOldText,
                       &sAudNewText, &sAudDTODate, &sAudDTOTime,
                       &sAudDTOUser, &sAudDTOMacID, &sWorkStr1, &sWorkStr2, &sWorkStr3,
                       &sWorkStr4, &sWorkStr5})
        s->clear();
    for (int* i : {&sRunInterval0, &sRunInterval1, &sAppID, &sFTPPort, &sCurAP, &sSTKBDTSecs,
                   &sWorkInt1, &sWorkInt2, &sWorkInt3, &sWorkInt4, &sWorkInt5})
        *i = 0;
    for (double* d : {&sAudOldValue, &sAudNewValue, &sWorkDbl1, &sWorkDbl2, &sWorkDbl3,
                      &sWorkDbl4, &sWorkDbl5, &sWorkDbl6, &sWorkDbl7, &sWorkDbl8, &sWorkDbl9,
                      &sWorkDbl10})
        *d = 0;
    sTrigRecID = 0;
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

namespace {
bool addTo(QStringList& buf, const QString& sql, const QString& mode) {
    if (mode == QLatin1String("NEW")) buf.clear();
    const QString t = sg_Trim(sql);
    if (!t.isEmpty()) buf.append(t + QStringLiteral(" ;"));
    return true;
}
}  // namespace

bool sg_AddSQL(const QString& sql, const QString& mode) { return addTo(SQLMemo1, sql, mode); }
bool sg_AddSQL2(const QString& sql, const QString& mode) { return addTo(SQLMemo2, sql, mode); }
void sg_ClearSQL(int buffer) { (buffer == 1 ? SQLMemo1 : SQLMemo2).clear(); }

const QStringList& secretColumns() {
    static const QStringList cols = {QStringLiteral("UserPswd"), QStringLiteral("ECommPswd"),
                                     QStringLiteral("StokvelPswd"), QStringLiteral("SerialPin")};
    return cols;
}

namespace {

// A small Transact-SQL tokenizer: enough to find column lists, value lists and assignments.
struct Tok {
    enum Kind { Word, Quoted, Punct, Space } kind;
    qsizetype begin, end;
};

QVector<Tok> tokenize(const QString& s) {
    QVector<Tok> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        const qsizetype b = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace()) ++i;
            out.append({Tok::Space, b, i});
        } else if (c == u'\'') {
            ++i;
            while (i < n) {
                if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') { i += 2; continue; }
                    ++i;
                    break;
                }
                ++i;
            }
            out.append({Tok::Quoted, b, i});
        } else if (c == u'N' && i + 1 < n && s[i + 1] == u'\'') {
            ++i;  // N'..' : the quote starts the next token; keep N as a word
            out.append({Tok::Word, b, i});
        } else if (c == u'[') {
            while (i < n && s[i] != u']') ++i;
            if (i < n) ++i;
            out.append({Tok::Word, b, i});
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'.') {
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'_' || s[i] == u'@' ||
                             s[i] == u'#' || s[i] == u'.'))
                ++i;
            out.append({Tok::Word, b, i});
        } else {
            ++i;
            out.append({Tok::Punct, b, i});
        }
    }
    return out;
}

QString bareName(const QString& w) {
    QString t = w;
    const qsizetype dot = t.lastIndexOf(u'.');
    if (dot >= 0) t = t.mid(dot + 1);
    if (t.startsWith(u'[') && t.endsWith(u']')) t = t.mid(1, t.size() - 2);
    return t;
}

bool isSecret(const QString& word) {
    const QString n = bareName(word);
    for (const auto& c : secretColumns())
        if (n.compare(c, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

QString sg_BlankSecrets(const QString& batch) {
    const QVector<Tok> t = tokenize(batch);
    auto text = [&](qsizetype k) { return batch.mid(t[k].begin, t[k].end - t[k].begin); };
    auto nextSig = [&](qsizetype k) {
        ++k;
        while (k < t.size() && t[k].kind == Tok::Space) ++k;
        return k;
    };
    QVector<bool> blank(t.size(), false);
    for (qsizetype k = 0; k < t.size(); ++k) {
        if (t[k].kind != Tok::Word) continue;
        const QString w = text(k);
        // UPDATE ... SET Secret = 'value'
        if (isSecret(w)) {
            const qsizetype eq = nextSig(k);
            if (eq < t.size() && text(eq) == QLatin1String("=")) {
                qsizetype v = nextSig(eq);
                if (v < t.size() && t[v].kind == Tok::Word && text(v) == QLatin1String("N")) ++v;
                if (v < t.size() && t[v].kind == Tok::Quoted) blank[v] = true;
            }
            continue;
        }
        // INSERT INTO name ( columns ) VALUES ( values )
        if (w.compare(QLatin1String("INSERT"), Qt::CaseInsensitive) != 0) continue;
        qsizetype p = nextSig(k);
        if (p < t.size() && text(p).compare(QLatin1String("INTO"), Qt::CaseInsensitive) == 0)
            p = nextSig(p);
        p = nextSig(p);  // past the table name
        if (p >= t.size() || text(p) != QLatin1String("(")) continue;
        QVector<bool> colSecret;
        bool cur = false;
        qsizetype q = p + 1;
        for (; q < t.size() && text(q) != QLatin1String(")"); ++q) {
            if (text(q) == QLatin1String(",")) { colSecret.append(cur); cur = false; }
            else if (t[q].kind == Tok::Word && isSecret(text(q))) cur = true;
        }
        colSecret.append(cur);
        if (!colSecret.contains(true)) continue;
        q = nextSig(q);
        if (q >= t.size() || text(q).compare(QLatin1String("VALUES"), Qt::CaseInsensitive) != 0)
            continue;
        q = nextSig(q);
        if (q >= t.size() || text(q) != QLatin1String("(")) continue;
        int depth = 0, col = 0;
        for (++q; q < t.size(); ++q) {
            const QString x = text(q);
            if (x == QLatin1String("(")) ++depth;
            else if (x == QLatin1String(")")) { if (depth == 0) break; --depth; }
            else if (x == QLatin1String(",") && depth == 0) ++col;
            else if (t[q].kind == Tok::Quoted && col < colSecret.size() && colSecret[col])
                blank[q] = true;
        }
        k = q;
    }
    QString out;
    out.reserve(batch.size());
    for (qsizetype k = 0; k < t.size(); ++k) out += blank[k] ? QStringLiteral("''") : text(k);
    return out;
}

namespace {

bool writeErrorFile(const QString& batch) {
    QFile f(QStringLiteral("SQLError.TXT"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
    QTextStream ts(&f);
    ts.setEncoding(QStringConverter::Utf8);
    ts << sg_BlankSecrets(batch);
    ts.flush();
    return f.error() == QFile::NoError;
}

// The batch runners differ in buffer, connection, query and message prefix only. The commands
// run in order inside one transaction; on an error all of them are rolled back and the command
// that failed is the copy saved to SQLError.TXT.
bool runCommands(const QStringList& commands, db::DbConnection& conn, db::DbQuery& q,
                 const QString& prefix, bool collect) {
    QStringList todo;
    for (const QString& c : commands)
        if (!sg_Trim(c).isEmpty()) todo << c;
    if (todo.isEmpty()) return true;
    QString dbMessage, failed = todo.first();
    bool started = false;
    try {
        conn.startTransaction();
        started = true;
        q.setConnection(&conn);
        for (const QString& c : todo) {
            failed = c;
            q.SQL = QStringList{c};
            q.clearParams();
            q.execSQL();
        }
        conn.commit();
        return true;
    } catch (const std::exception& e) {
        dbMessage = QString::fromUtf8(e.what());
        if (auto* de = dynamic_cast<const db::EDatabaseError*>(&e)) dbMessage = de->message();
    }
    if (started) {
        try { conn.rollback(); } catch (...) {}
    }
    QString msg = prefix + QStringLiteral("\r\r") + dbMessage;
    // A copy of the failed batch that cannot be written must not go unnoticed.
    if (!writeErrorFile(failed)) msg = prefix + QStringLiteral("\r\r") + dbMessage +
                                       QStringLiteral(" (SQLError.TXT could not be written)");
    sErrorMsg = msg.left(200);
    if (collect) sg_CollectError(sErrorMsg);
    sg_WriteLog(sErrorMsg);
    return false;
}

bool runBatch(const QString& batch, db::DbConnection& conn, db::DbQuery& q, const QString& prefix,
              bool collect) {
    return runCommands(QStringList{batch}, conn, q, prefix, collect);
}

}  // namespace

bool sg_ExecSQL(int buffer) {
    QStringList& buf = buffer == 1 ? SQLMemo1 : SQLMemo2;
    const QString batch = buf.join(QStringLiteral("\r\n"));
    buf.clear();
    if (g_batchObserver && !sg_Trim(batch).isEmpty()) g_batchObserver(batch);
    return runBatch(batch, vData->Vorelan, vData->vUpdSQL,
                    QStringLiteral("[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : "),
                    true);
}

bool sg_ExecSQLInParts(int buffer, int perCommand) {
    QStringList& buf = buffer == 1 ? SQLMemo1 : SQLMemo2;
    QStringList commands;
    const int n = qMax(1, perCommand);
    for (qsizetype i = 0; i < buf.size(); i += n) commands << buf.mid(i, n).join(QStringLiteral("\r\n"));
    buf.clear();
    return runCommands(commands, vData->Vorelan, vData->vUpdSQL,
                       QStringLiteral("[SysVoz.sg_ExecSQL] Error Executing SQL. Check SQLError.TXT : "),
                       true);
}

bool sg_Exec_COmmonSQL() {
    return runBatch(SQLMemo1.join(QStringLiteral("\r\n")), vData->VorelanCommon, vData->cmnUpdSQL,
                    QStringLiteral("[SysVoz.sg_Exec_COmmonSQL] Error Executing SQL. Check SQLError.TXT : "),
                    false);
}

bool sg_LocalVPN_ExecSQL() {
    return runBatch(SQLMemo1.join(QStringLiteral("\r\n")), vData->VPN, vData->remVPNUpdSQL,
                    QStringLiteral("[SysVoz.sg_LocalVPN_ExecSQL] Error Executing SQL. Check SQLError.TXT : "),
                    false);
}

void sg_WriteLog(const QString& text) {
    const QDateTime now = host::now();
    const QString prefix = QStringLiteral("[") + now.toString(QStringLiteral("MM/dd")) + QStringLiteral("-") +
                           now.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ");
    const QString line = prefix + text;
    const bool cleared = g_log.size() > 2000;
    if (cleared) g_log.clear();
    g_log.append(line);
    if (g_stdout) {
        // A message holding carriage returns would overwrite itself on a terminal.
        std::fputs(sg_HeadlessLines(prefix, text).toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    }
    if (g_sink) g_sink(line, cleared);
    // The window handles its messages (Stop, signals, a repaint) at most every 100 ms: a line
    // each time would repaint it four times a trigger row.
    if (!g_lastPump.isValid() || g_lastPump.elapsed() >= kPumpEveryMs) {
        g_lastPump.start();
        ui::processMessages();
    }
}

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
void setBatchObserver(std::function<void(const QString&)> observer) { g_batchObserver = std::move(observer); }
void setLogSink(LogSink sink) { g_sink = std::move(sink); }
void setLogToStdout(bool on) { g_stdout = on; }

QString sg_HeadlessLines(const QString& head, const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList parts = text.split(breaks, Qt::SkipEmptyParts);
    if (parts.isEmpty()) parts << QString();
    const QString indent(head.size(), u' ');
    QString out = head + parts.first() + u'\n';
    for (qsizetype i = 1; i < parts.size(); ++i) out += indent + parts[i] + u'\n';
    return out;
}

}  // namespace SysVoz
