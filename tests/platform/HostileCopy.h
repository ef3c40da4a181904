#pragma once

// Head office's awkward texts through a handler's copy and through the written-back outcome,
// one body run on each engine a branch may have (HostileCopySqliteTest.cpp,
// OdbcPostgresHostileCopyTest.cpp): the branch holds head office's bytes, the outcome is the
// handler's own, and a branch table no statement names (Canary) keeps its rows.
#include <gtest/gtest.h>

#include <QMap>
#include <memory>
#include <random>
#include <tuple>
#include <type_traits>

#include "app/Handlers.h"
#include "data/SqlValues.h"
#include "platform/HostileTexts.h"
#include "platform/db/DbQuery.h"
#include "platform/db/TSqlDialect.h"
#include "support/EngineSite.h"
#include "support/SentCommands.h"

// The first literal of the statements that SQL Server would read otherwise than they are
// written: a backslash before a line break (its line continuation) or a lone surrogate (which a
// driver carrying the text as UTF-8 cannot carry); empty when there is none.
inline QString misreadLiteral(const QStringList& statements) {
    for (const QString& sql : statements) {
        for (const db::tsql::SqlToken& t : db::tsql::tokenize(sql)) {
            if (t.kind != db::tsql::SqlToken::Kind::String &&
                t.kind != db::tsql::SqlToken::Kind::NString)
                continue;
            const QStringView v = QStringView(sql).mid(t.start, t.len);
            for (qsizetype i = 0; i < v.size(); ++i) {
                const bool continued =
                    v[i] == u'\\' && i + 1 < v.size() && (v[i + 1] == u'\n' || v[i + 1] == u'\r');
                const bool pair =
                    v[i].isHighSurrogate() && i + 1 < v.size() && v[i + 1].isLowSurrogate();
                if (pair) ++i;
                if (continued || (!pair && v[i].isSurrogate())) return v.toString();
            }
        }
    }
    return {};
}

// A site of the parameter's engine with a Canary table at the branch.
template <class Param>
class HostileSite : public ::testing::TestWithParam<Param> {
  protected:
    using Role = testsupport::Role;
    void SetUp() override {
        SysControl::sc_ResetHandlers();
        m_site = engine().make();
        m_site->exec(Role::Branch, "CREATE TABLE Canary (N INTEGER)");
        for (int n = 1; n <= 3; ++n)
            m_site->exec(Role::Branch, QStringLiteral("INSERT INTO Canary (N) VALUES (%1)").arg(n));
    }
    void TearDown() override {
        m_site.reset();
        SysControl::sc_ResetHandlers();
    }
    const testsupport::Engine& engine() const {
        if constexpr (std::is_same_v<Param, testsupport::Engine>)
            return this->GetParam();
        else
            return std::get<0>(this->GetParam());
    }
    bool embedded() const { return QLatin1String(engine().name) == QLatin1String("Sqlite"); }
    // A head-office row; on the embedded site its values go as parameters, so that no quoting
    // of the test's own bends them.
    void hqRow(const QString& table, const QMap<QString, QString>& values) {
        if (!embedded()) {
            m_site->insertRow(Role::HQ, table, values);
            return;
        }
        db::DbQuery q(&m_site->session().conn(Role::HQ));
        QStringList names;
        for (auto it = values.begin(); it != values.end(); ++it) names << u':' + it.key();
        q.SQL = QStringList{QStringLiteral("INSERT INTO ") + table + u'(' +
                            QStringList(values.keys()).join(u',') + QStringLiteral(") VALUES (") +
                            names.join(u',') + u')'};
        for (auto it = values.begin(); it != values.end(); ++it)
            q.setParam(u':' + it.key(), it.value());
        q.execSQL();
    }
    qint64 trigger(const QString& txTp, const QMap<QString, QString>& fields) {
        QMap<QString, QString> row{
            {"Status", "0"}, {"CO", "01"}, {"Branch", "002"}, {"TxTp", txTp}};
        row.insert(fields);
        hqRow("SvrTrig", row);
        return m_site->scalar(Role::HQ, "SELECT MAX(RecID) FROM SvrTrig").toLongLong();
    }
    void account(int no, const QString& category, const QString& description,
                 const QString& group) {
        hqRow("GLGAccMaster", {{"CO", "01"},
                               {"GLAccNo", QString::number(no)},
                               {"AccType", "B"},
                               {"GLCategory", category},
                               {"Description", description},
                               {"GroupDescription", group}});
    }
    QString branchText(const QString& column, int no) {
        return m_site->scalar(Role::Branch, QStringLiteral("SELECT %1 FROM GLGAccMaster WHERE "
                                                           "CO = '01' AND GLAccNo = '%2'")
                                                .arg(column)
                                                .arg(no));
    }
    // The outcome of a stock item head office does not hold: the code in the handler's words.
    static QString notFound(const QString& code) {
        return SqlValues::cut(
            "[stkms_GetSourceData] \"STKMS\" - Stock item data not found for code \"" + code + "\"",
            200);
    }
    int canaries() { return m_site->count(Role::Branch, "Canary"); }

    std::unique_ptr<testsupport::EngineSite> m_site;
};

using HostileCopy = HostileSite<std::tuple<testsupport::Engine, testsupport::HostileText>>;
using HostileRun = HostileSite<testsupport::Engine>;

TEST_P(HostileCopy, ArrivesByteForByteAndTheOutcomeIsTheHandlersOwn) {
    const testsupport::HostileText& t = std::get<1>(GetParam());
    account(1, "plain", "plain", "plain");
    const qint64 plain = trigger("GLGMST", {});
    m_site->runQueue();
    ASSERT_EQ(m_site->triggerStatus(plain), "9") << m_site->triggerMessage(plain).toStdString();

    account(2, t.first, t.second, t.second + t.first);
    const qint64 copied = trigger("GLGMST", {});
    const QString code = SqlValues::cut(t.first + t.second, 30);
    const qint64 missing = trigger("STKMS", {{"StockCode", code}});
    QStringList sent;
    {
        testsupport::SentCommands watch([&](const db::DbConnection&, auto, const QString& sql) {
            if (!sql.isEmpty()) sent << sql;
        });
        m_site->runQueue();
    }

    EXPECT_EQ(m_site->triggerStatus(copied), "9");
    EXPECT_EQ(m_site->triggerMessage(copied), m_site->triggerMessage(plain));
    EXPECT_EQ(branchText("GLCategory", 2), t.first);
    EXPECT_EQ(branchText("Description", 2), t.second);
    EXPECT_EQ(branchText("GroupDescription", 2), t.second + t.first);
    EXPECT_EQ(branchText("AllowJnls", 2), "");
    EXPECT_EQ(m_site->count(Role::Branch, "GLGAccMaster", "CO = '01'"), 2);
    EXPECT_EQ(m_site->triggerStatus(missing), "2");
    EXPECT_EQ(m_site->triggerMessage(missing), notFound(code));
    EXPECT_EQ(canaries(), 3);
    // The copy, the key in the look-up and the outcome, as their statements' texts carry them.
    EXPECT_EQ(misreadLiteral(sent), QString());
}

// A few hundred texts of control characters, quotes and SQL words, from a fixed seed, through
// one copy and through the outcomes written back.
TEST_P(HostileRun, AGeneratedRunArrivesByteForByte) {
    const QStringList words = {
        "'",       "''",      "\"", ";",      "--", "/*", "*/", ")",
        "(",       ",",       "N'", "[",      "]",  "%",  "_",  "DELETE FROM Canary",
        "CHAR(0)", "CONCAT(", "0x", "SELECT", " ",  "x",  "é",  "\\"};
    std::mt19937 random(7070);
    const auto text = [&](int width) {
        QString s;
        const int pieces = int(random() % 8);
        for (int i = 0; i < pieces; ++i) {
            if (random() % 2) {
                // A control character; on the stand-in never a NUL, which PostgreSQL lacks.
                const int c = int(random() % 32);
                s += QChar(c == 0 && !embedded() ? 1 : c);
            } else {
                s += words[qsizetype(random() % words.size())];
            }
        }
        return SqlValues::cut(s, width);
    };
    constexpr int kAccounts = 300;
    QStringList categories, descriptions;
    for (int no = 1; no <= kAccounts; ++no) {
        categories << text(10);
        descriptions << text(60);
        account(no, categories.back(), descriptions.back(), QString());
    }
    const qint64 copied = trigger("GLGMST", {});
    constexpr int kOutcomes = 60;
    QStringList codes;
    std::vector<qint64> missing;
    for (int i = 0; i < kOutcomes; ++i) {
        codes << text(30);
        missing.push_back(trigger("STKMS", {{"StockCode", codes.back()}}));
    }
    QStringList sent;
    {
        testsupport::SentCommands watch([&](const db::DbConnection&, auto, const QString& sql) {
            if (!sql.isEmpty()) sent << sql;
        });
        m_site->runQueue();
    }

    EXPECT_EQ(m_site->triggerStatus(copied), "9") << m_site->triggerMessage(copied).toStdString();
    EXPECT_EQ(m_site->count(Role::Branch, "GLGAccMaster", "CO = '01'"), kAccounts);
    for (int no = 1; no <= kAccounts; ++no) {
        EXPECT_EQ(branchText("GLCategory", no), categories[no - 1]) << no;
        EXPECT_EQ(branchText("Description", no), descriptions[no - 1]) << no;
    }
    for (int i = 0; i < kOutcomes; ++i) {
        EXPECT_EQ(m_site->triggerStatus(missing[size_t(i)]), "2") << i;
        EXPECT_EQ(m_site->triggerMessage(missing[size_t(i)]), notFound(codes[i])) << i;
    }
    EXPECT_EQ(canaries(), 3);
    EXPECT_EQ(misreadLiteral(sent), QString());
}

inline std::string hostileCopyName(
    const ::testing::TestParamInfo<std::tuple<testsupport::Engine, testsupport::HostileText>>& i) {
    return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
}
