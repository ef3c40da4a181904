#include "support/PostgresSite.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

#include "SiteSchema.h"
#include "data/SysVoz.h"
#include "platform/db/DbField.h"
#include "platform/db/OdbcEngine.h"
#include "platform/db/TSqlDialect.h"
#include "triggers/SysControl.h"

namespace testsupport {
namespace {

using db::tsql::SqlToken;

bool isWord(const QString& text, const SqlToken& t, const char* word) {
    return t.kind == SqlToken::Kind::Word &&
           QStringView(text)
                   .mid(t.start, t.len)
                   .compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isPunct(const QString& text, const SqlToken& t, QChar c) {
    return t.kind == SqlToken::Kind::Punct && t.len == 1 && text.at(t.start) == c;
}

// One statement's tokens in PostgreSQL's words; what lies between the tokens stays.
QString statementText(const QString& text, const std::vector<SqlToken>& toks, size_t from,
                      size_t to) {
    QString s, limit;
    qsizetype end = -1;  // where the last token taken or dropped ended
    auto gap = [&](const SqlToken& t) {
        if (end >= 0) s += end < t.start ? text.mid(end, t.start - end) : QString();
    };
    auto put = [&](size_t i, const QString& piece) {
        gap(toks[i]);
        s += piece;
        end = toks[i].start + toks[i].len;
    };
    auto drop = [&](size_t i, size_t last) {
        gap(toks[i]);
        end = toks[last].start + toks[last].len;
    };
    for (size_t i = from; i < to; ++i) {
        const SqlToken& t = toks[i];
        const QString piece = text.mid(t.start, t.len);
        auto next = [&](size_t k) -> const SqlToken* {
            return i + k < to ? &toks[i + k] : nullptr;
        };
        if (t.kind == SqlToken::Kind::BracketName) {
            const QString name =
                piece.mid(1, piece.size() - 2).replace(QLatin1String("]]"), QLatin1String("]"));
            if (name.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 && next(1) &&
                isPunct(text, *next(1), u'.')) {
                drop(i, i + 1);
                ++i;
            } else {
                put(i, u'"' + name.toLower() + u'"');
            }
        } else if (t.kind == SqlToken::Kind::NString) {
            put(i, piece.mid(1));
        } else if (isWord(text, t, "dbo") && next(1) && isPunct(text, *next(1), u'.')) {
            drop(i, i + 1);
            ++i;
        } else if (isWord(text, t, "WITH") && next(3) && isPunct(text, *next(1), u'(') &&
                   isWord(text, *next(2), "NOLOCK") && isPunct(text, *next(3), u')')) {
            drop(i, i + 3);
            i += 3;
        } else if (isWord(text, t, "TOP") && next(1)) {
            const size_t n = isPunct(text, *next(1), u'(') && next(3) ? 3 : 1;
            const SqlToken& count = toks[i + (n == 3 ? 2 : 1)];
            limit = text.mid(count.start, count.len);
            drop(i, i + n);
            i += n;
        } else if ((isWord(text, t, "CHAR") || isWord(text, t, "NCHAR")) && i > from &&
                   (isPunct(text, toks[i - 1], u',') || isPunct(text, toks[i - 1], u'(')) &&
                   next(3) && isPunct(text, *next(1), u'(') && isPunct(text, *next(3), u')')) {
            // A piece of CONCAT('piece', CHAR(10), 'piece'): the character of that number.
            put(i, QStringLiteral("chr"));
        } else if (isWord(text, t, "ISNULL")) {
            put(i, QStringLiteral("COALESCE"));
        } else if (isWord(text, t, "LEN")) {
            put(i, QStringLiteral("length"));
        } else if (isWord(text, t, "current_timestamp")) {
            put(i, QStringLiteral("localtimestamp(0)"));
        } else if (isWord(text, t, "SCHEMA_NAME") && next(2) && isPunct(text, *next(1), u'(') &&
                   isPunct(text, *next(2), u')')) {
            put(i, QStringLiteral("current_schema()"));
            end = toks[i + 2].start + toks[i + 2].len;
            i += 2;
        } else if ((isWord(text, t, "OBJECT_ID") || isWord(text, t, "COL_LENGTH")) && next(1) &&
                   isPunct(text, *next(1), u'(')) {
            // SQL Server's look-up of a table and of its column: through the search path, as
            // the statements find the table.
            QStringList args;
            size_t k = i + 2;
            for (; k < to && (toks[k].kind == SqlToken::Kind::String ||
                              toks[k].kind == SqlToken::Kind::NString);
                 ++k) {
                const QString arg = text.mid(toks[k].start, toks[k].len);
                args << (toks[k].kind == SqlToken::Kind::NString ? arg.mid(1) : arg);
                if (k + 1 < to && isPunct(text, toks[k + 1], u',')) ++k;
            }
            const bool column = isWord(text, t, "COL_LENGTH");
            if (k < to && isPunct(text, toks[k], u')') && args.size() >= (column ? 2 : 1)) {
                const QString table = QStringLiteral("to_regclass(%1)").arg(args[0]);
                put(i, column ? QStringLiteral("(SELECT MAX(attlen) FROM pg_attribute WHERE "
                                               "attrelid = %1 AND attname = lower(%2) AND NOT "
                                               "attisdropped)")
                                    .arg(table, args[1])
                              : table);
                end = toks[k].start + toks[k].len;
                i = k;
            } else {
                put(i, piece);
            }
        } else if ((isWord(text, t, "GETDATE") || isWord(text, t, "SYSDATETIME")) && next(2) &&
                   isPunct(text, *next(1), u'(') && isPunct(text, *next(2), u')')) {
            put(i, QStringLiteral("localtimestamp(0)"));
            end = toks[i + 2].start + toks[i + 2].len;
            i += 2;
        } else {
            put(i, piece);
        }
    }
    if (!limit.isEmpty()) s += QStringLiteral(" LIMIT ") + limit;
    return s;
}

// IF [NOT] EXISTS ( select ) statement ELSE statement, as an anonymous block.
QString ifText(const QString& text, const std::vector<SqlToken>& toks, size_t from, size_t to) {
    size_t i = from + 1;
    if (i < to && isWord(text, toks[i], "NOT")) ++i;
    const size_t condFrom = from + 1;
    // The condition runs to the parenthesis that closes the one after EXISTS.
    size_t k = i + 1;
    int depth = 0;
    for (; k < to; ++k) {
        if (isPunct(text, toks[k], u'(')) ++depth;
        if (isPunct(text, toks[k], u')') && --depth == 0) break;
    }
    const size_t thenFrom = k + 1;
    size_t elseAt = to;
    depth = 0;
    for (size_t j = thenFrom; j < to; ++j) {
        if (isPunct(text, toks[j], u'(')) ++depth;
        if (isPunct(text, toks[j], u')')) --depth;
        if (depth == 0 && isWord(text, toks[j], "ELSE")) {
            elseAt = j;
            break;
        }
    }
    QString s = QStringLiteral("DO $tsql$ BEGIN IF ") + statementText(text, toks, condFrom, k + 1) +
                QStringLiteral(" THEN ") + statementText(text, toks, thenFrom, elseAt) +
                QStringLiteral(" ;");
    if (elseAt < to)
        s += QStringLiteral(" ELSE ") + statementText(text, toks, elseAt + 1, to) +
             QStringLiteral(" ;");
    return s + QStringLiteral(" END IF ; END $tsql$");
}

}  // namespace

QString postgresFromTransactSql(const QString& batch) {
    // A test's own statement with a dollar-quoted body speaks PostgreSQL already.
    if (batch.contains(QLatin1String("$f$"))) return batch;
    const std::vector<SqlToken> toks = db::tsql::tokenize(batch);
    QStringList statements;
    size_t from = 0;
    for (size_t i = 0; i <= toks.size(); ++i) {
        if (i < toks.size() && !isPunct(batch, toks[i], u';')) continue;
        if (i > from) {
            statements << (isWord(batch, toks[from], "IF") ? ifText(batch, toks, from, i)
                                                           : statementText(batch, toks, from, i));
        }
        from = i + 1;
    }
    return statements.join(QStringLiteral(" ;\n"));
}

namespace {

QString schemaStatements() {
    QString all;
    const QDir dir(sitetools::schemaFolder() + QStringLiteral("/vorelan"));
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the schema");
        all += QString::fromUtf8(f.readAll()) + u'\n';
    }
    // Every column as text, so that quoted values go in as SQL Server converts them.
    all.replace(QRegularExpression(QStringLiteral("--[^\\n]*")), QString());
    all.replace(QRegularExpression(QStringLiteral("\\bINTEGER PRIMARY KEY AUTOINCREMENT\\b")),
                QStringLiteral("bigint generated by default as identity primary key"));
    // A head-office row's RecID kept elsewhere stays a number: it is compared with numbers.
    all.replace(QRegularExpression(QStringLiteral("\\bRecID INTEGER\\b"),
                                   QRegularExpression::CaseInsensitiveOption),
                QStringLiteral("RecID bigint"));
    all.replace(QStringLiteral(" COLLATE SQLSERVER"), QString());
    all.replace(QStringLiteral(" COLLATE SQLDATE2"), QString());
    all.replace(QStringLiteral("DATETIME TEXT"), QStringLiteral("DATETIME"));
    all.replace(QRegularExpression(QStringLiteral("\\bBLOB\\b")), QStringLiteral("bytea"));
    all.replace(
        QRegularExpression(QStringLiteral(
            "\\b(N?VARCHAR\\s*\\(\\s*\\d+\\s*\\)|NUMERIC\\s*\\(\\s*\\d+\\s*,\\s*\\d+\\s*\\)|"
            "INTEGER|FLOAT|NUMERIC|DATETIME|TEXT)(?=[\\s,)])")),
        QStringLiteral("text"));
    return postgresFromTransactSql(all);
}

QString connectStringFor(const PostgresServer& server, const char* role) {
    return QStringLiteral("Provider Name=SQL Server;Server=") + server.socketFolder() +
           QStringLiteral(";Database=postgres;User ID=") + QLatin1String(role) +
           QStringLiteral(";Password=;Login Prompt=False;");
}

}  // namespace

PostgresSite::PostgresSite(PostgresServer& s) : server(s) {
    db::setOdbcCommandRewriter({});
    // Made afresh for every site: tests add constraints and triggers of their own.
    auto admin = db::makeOdbcEngine();
    admin->connect(server.settings());
    static const QString ddl = schemaStatements();
    for (const char* role : {kBranchRole, kHQRole}) {
        admin->execute(QStringLiteral("drop schema if exists %1 cascade ; drop role if exists %1 "
                                      "; create role %1 login ; create schema authorization %1")
                           .arg(QLatin1String(role)),
                       {});
        db::DbConnection c(QStringLiteral("setup"));
        c.setConnector(QStringLiteral("ODBC"));
        c.setConnectString(connectStringFor(server, role));
        c.connect();
        c.execute(ddl);
    }
    db::setOdbcCommandRewriter(postgresFromTransactSql);

    using namespace SysVoz;
    sConnector = QStringLiteral("ODBC");
    sLocDBHost = sRemDBHost = server.socketFolder();
    sLocDBDBase = sRemDBDBase = QStringLiteral("postgres");
    sLocDBUser = QLatin1String(kBranchRole);
    sRemDBUser = QLatin1String(kHQRole);
    sLocDBPswd = sRemDBPswd = QString();
}

PostgresSite::~PostgresSite() {
    site.data.CloseALLDatabases(QStringLiteral("N"));
    m_branch.reset();
    m_hq.reset();
    db::setOdbcCommandRewriter({});
}

db::DbConnection& PostgresSite::conn(Role r) {
    auto& c = r == Role::HQ ? m_hq : m_branch;
    if (!c) {
        c = std::make_unique<db::DbConnection>(
            QStringLiteral("test-") + QLatin1String(r == Role::HQ ? kHQRole : kBranchRole));
        c->setConnector(QStringLiteral("ODBC"));
        c->setConnectString(connectStringFor(server, r == Role::HQ ? kHQRole : kBranchRole));
        c->connect();
    }
    return *c;
}

void PostgresSite::exec(Role r, const QString& sql) { conn(r).execute(sql); }

QString PostgresSite::scalar(Role r, const QString& sql) {
    db::DbConnection& c = conn(r);
    const db::DbResult res = c.select(sql);
    // A read leaves manual-commit mode's transaction open: end it, so that the next read sees
    // what the server committed since.
    c.startTransaction();
    c.commit();
    if (res.rows.isEmpty() || res.columns.isEmpty()) return {};
    return db::DbField(res.columns[0].name, res.rows[0][0], res.columns[0].plainText).asString();
}

int PostgresSite::count(Role r, const QString& table, const QString& where) {
    return scalar(r, QStringLiteral("SELECT COUNT(*) FROM ") + table +
                         (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
        .toInt();
}

namespace {
QString quoted(const QString& v) {
    return u'\'' + QString(v).replace(u'\'', QStringLiteral("''")) + u'\'';
}
}  // namespace

void PostgresSite::insertRow(Role r, const QString& table, const QMap<QString, QString>& values) {
    QStringList cols, vals;
    for (auto it = values.begin(); it != values.end(); ++it) {
        cols << it.key();
        vals << quoted(it.value());
    }
    exec(r, QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + cols.join(u',') +
                QStringLiteral(") VALUES (") + vals.join(u',') + u')');
}

qint64 PostgresSite::addTrigger(const QString& txTp, const QMap<QString, QString>& fields) {
    QMap<QString, QString> row = {
        {QStringLiteral("Status"), QStringLiteral("0")},
        {QStringLiteral("CO"), QString::fromLatin1(TestSite::kCO)},
        {QStringLiteral("Branch"), QString::fromLatin1(TestSite::kBranch)},
        {QStringLiteral("TxTp"), txTp}};
    row.insert(fields);  // as on the embedded site, the fields may set the row's own columns
    insertRow(Role::HQ, QStringLiteral("SvrTrig"), row);
    return scalar(Role::HQ, QStringLiteral("SELECT MAX(RecID) FROM SvrTrig")).toLongLong();
}

QString PostgresSite::triggerStatus(qint64 recId) {
    return scalar(Role::HQ,
                  QStringLiteral("SELECT Status FROM SvrTrig WHERE RecID = %1").arg(recId));
}

QString PostgresSite::triggerMessage(qint64 recId) {
    return scalar(Role::HQ,
                  QStringLiteral("SELECT ReturnMsg FROM SvrTrig WHERE RecID = %1").arg(recId));
}

void PostgresSite::refuseItem(const QString& code) {
    exec(Role::Branch, QStringLiteral("ALTER TABLE STKMaster ADD CONSTRAINT refused_%1 CHECK "
                                      "(StockCode <> '%1')")
                           .arg(code));
}

void PostgresSite::connect() {
    if (count(Role::Branch, QStringLiteral("SysBRShare")) == 0)
        exec(Role::Branch, TestSite::shareRowInsert());
    site.data.Connect_Branch_Vorelan();
    site.data.Connect_HQ_Vorelan();
}

void PostgresSite::dispatch() { SysControl::sc_ReadTriggers(); }

void PostgresSite::close() { site.data.CloseALLDatabases(QStringLiteral("N")); }

}  // namespace testsupport

namespace testsupport {
namespace {

class PostgresEngineSite final : public ForwardingSite<PostgresSite> {
  public:
    explicit PostgresEngineSite(PostgresServer& server) : ForwardingSite(server) {}
    void refuseOutcomes(qint64 recId = 0) override {
        m_site.exec(
            Role::HQ,
            QStringLiteral("CREATE OR REPLACE FUNCTION no_write_back() RETURNS trigger "
                           "LANGUAGE plpgsql AS $f$ BEGIN RAISE EXCEPTION 'locked by "
                           "audit'; END $f$ ; CREATE TRIGGER NoWriteBack BEFORE UPDATE ON "
                           "SvrTrig FOR EACH ROW %1 EXECUTE FUNCTION no_write_back()")
                .arg(recId ? QStringLiteral("WHEN (NEW.RecID = %1)").arg(recId) : QString()));
    }
    void takeOutcomes() override {
        m_site.exec(Role::HQ, QStringLiteral("DROP TRIGGER NoWriteBack ON SvrTrig"));
    }
    void refuseItem(const QString& code) override { m_site.refuseItem(code); }
    TestSite& session() override { return m_site.site; }
};

}  // namespace

Engine postgresEngine() {
    return {"Postgres", [] {
                PostgresServer& server = sharedPostgresServer();
                if (!server.running())
                    throw std::runtime_error("the PostgreSQL stand-in is not running: " +
                                             server.error().toStdString());
                return std::unique_ptr<EngineSite>(new PostgresEngineSite(server));
            }};
}

}  // namespace testsupport
