#pragma once

#include <gtest/gtest.h>

#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>

#include "support/GroupRows.h"
#include "support/TestSite.h"

namespace testsupport {

// A site whose branch and head office are held by one engine or another: the embedded one
// (TestSite), or SQL Server through ODBC, played by the PostgreSQL stand-in (PostgresSite).
// What the dispatcher's tests do with a site, so that one test body runs on either. The SQL a
// test passes must be plain enough for both engines.
class EngineSite {
  public:
    virtual ~EngineSite() = default;

    virtual void exec(Role r, const QString& sql) = 0;
    // The first column of the first row as text ("" when there is no row).
    virtual QString scalar(Role r, const QString& sql) = 0;
    virtual int count(Role r, const QString& table, const QString& where = {}) = 0;
    // One row with the columns and values of the map, every value quoted.
    virtual void insertRow(Role r, const QString& table, const QMap<QString, QString>& values) = 0;
    // A waiting head-office trigger row of the site's company and branch; the map gives further
    // columns, and may set Status, CO or Branch otherwise. Returns its RecID.
    virtual qint64 addTrigger(const QString& txTp, const QMap<QString, QString>& fields = {}) = 0;
    virtual QString triggerStatus(qint64 recId) = 0;
    virtual QString triggerMessage(qint64 recId) = 0;
    // One pass of the queue as a tick makes it.
    virtual void runQueue() = 0;

    // Head office refuses every row's outcome (recId 0), or that one row's, until
    // takeOutcomes(); its refusal says "locked by audit".
    virtual void refuseOutcomes(qint64 recId = 0) = 0;
    virtual void takeOutcomes() = 0;
    // The branch refuses the stock item's master row; the refusal names "refused_<code>" (the
    // code in lower case).
    virtual void refuseItem(const QString& code) = 0;

    // The session the server runs in: its globals, data module, clock and reporter.
    virtual TestSite& session() = 0;

    // Group limits of the branch transactions for the site's life.
    void groupRows(int rows) { m_limits.emplace(rows); }

  private:
    std::optional<GroupRowsFor> m_limits;
};

// The calls both engines' sites answer alike, handed to the site itself.
template <class Site>
class ForwardingSite : public EngineSite {
  public:
    template <class... Args>
    explicit ForwardingSite(Args&&... args) : m_site(std::forward<Args>(args)...) {}
    void exec(Role r, const QString& sql) override { m_site.exec(r, sql); }
    QString scalar(Role r, const QString& sql) override { return m_site.scalar(r, sql); }
    int count(Role r, const QString& table, const QString& where = {}) override {
        return m_site.count(r, table, where);
    }
    void insertRow(Role r, const QString& table, const QMap<QString, QString>& values) override {
        m_site.insertRow(r, table, values);
    }
    qint64 addTrigger(const QString& txTp, const QMap<QString, QString>& fields = {}) override {
        return m_site.addTrigger(txTp, fields);
    }
    QString triggerStatus(qint64 recId) override { return m_site.triggerStatus(recId); }
    QString triggerMessage(qint64 recId) override { return m_site.triggerMessage(recId); }
    void runQueue() override { m_site.runQueue(); }

  protected:
    Site m_site;
};

// The embedded engine's site.
class SqliteSite final : public ForwardingSite<TestSite> {
  public:
    void refuseOutcomes(qint64 recId = 0) override {
        m_site.exec(Role::HQ,
                    QStringLiteral("CREATE TRIGGER NoWriteBack BEFORE UPDATE ON SvrTrig %1 BEGIN "
                                   "SELECT RAISE(ABORT, 'locked by audit'); END")
                        .arg(recId ? QStringLiteral("WHEN NEW.RecID = %1").arg(recId) : QString()));
    }
    void takeOutcomes() override {
        m_site.exec(Role::HQ, QStringLiteral("DROP TRIGGER NoWriteBack"));
    }
    void refuseItem(const QString& code) override {
        m_site.exec(Role::Branch,
                    QStringLiteral("CREATE TRIGGER refused_%1 BEFORE INSERT ON STKMaster WHEN "
                                   "NEW.StockCode = '%1' BEGIN SELECT RAISE(ABORT, 'refused_%2'); "
                                   "END")
                        .arg(code, code.toLower()));
    }
    TestSite& session() override { return m_site; }
};

// An engine a suite runs on: its name (the case's name) and how to make a site of it.
struct Engine {
    const char* name;
    std::function<std::unique_ptr<EngineSite>()> make;
};
inline void PrintTo(const Engine& e, std::ostream* os) { *os << e.name; }
inline std::string engineName(const ::testing::TestParamInfo<Engine>& i) { return i.param.name; }

inline Engine sqliteEngine() {
    return {"Sqlite", [] { return std::unique_ptr<EngineSite>(new SqliteSite); }};
}

}  // namespace testsupport
