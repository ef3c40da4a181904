#pragma once

#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "app/Handlers.h"
#include "data/DataUMod.h"
#include "platform/db/DbConnection.h"
#include "platform/ui/Reporter.h"

// Texts and lists of texts print as text in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < l.size(); ++i) {
        if (i) *os << ", ";
        PrintTo(l[i], os);
    }
    *os << '}';
}

namespace testsupport {

// Records every message box instead of showing it.
class RecordingReporter : public ui::MessageReporter {
  public:
    struct Box {
        ui::BoxKind kind;
        QString text;
    };
    void show(ui::BoxKind kind, const QString& text) override { boxes.append({kind, text}); }
    QVector<Box> boxes;
    QStringList texts() const {
        QStringList t;
        for (const auto& b : boxes) t << b.text;
        return t;
    }
};

enum class Role { HQ, Branch, Common, BranchVPN, HQVPN };

// A whole site in a temporary folder: the five databases made from schema/, the configuration
// file where the server looks for it, the session globals reset and pointed at the site, the
// clock fixed, and a recording reporter. The working folder is the site's own.
class TestSite {
  public:
    static constexpr const char* kCO = "01";
    static constexpr const char* kBranch = "002";
    // The branches whose stock, debtor and creditor areas the site's branch shares: apart from
    // its own, so that a handler keying a share area by the own branch fails its test. The
    // ledger, purchasing and VIP areas are the branch's own.
    static constexpr const char* kShareSTK = "011";
    static constexpr const char* kShareDEB = "012";
    static constexpr const char* kShareCRD = "013";
    // The keys of the twins a pass of the queue puts beside the rows of the site's company.
    static constexpr const char* kTwinCO = "99";
    static constexpr char kTwinBranchDigit = '9';
    // The share row the queue finds when a test gave none.
    static QString shareRowInsert();

    // A site's commits do not wait for the disk, but on a site whose durability is under test.
    enum class DiskSyncs { Off, Kept };

    explicit TestSite(DiskSyncs syncs = DiskSyncs::Off);
    ~TestSite();

    QString folder() const { return m_dir.path(); }
    QString configFolder() const;  // where VORero16.cnf lies
    QString databasePath(Role r) const;
    static QString databaseName(Role r);

    // The test's own connection to a database, for setting up rows and checking results.
    db::DbConnection& conn(Role r);
    void exec(Role r, const QString& sql);
    db::DbResult query(Role r, const QString& sql);
    // The first column of the first row as text ("" when there is no row).
    QString scalar(Role r, const QString& sql);
    // Each row of the query as its values' text joined by '|'.
    QStringList rows(Role r, const QString& sql);
    int count(Role r, const QString& table, const QString& where = {});

    // Queues a waiting head-office trigger row for the site's company and branch; the map gives
    // further columns (StockCode, LinkCode, Account, DocNo, Text1, ...). Returns its RecID.
    qint64 addTrigger(const QString& txTp, const QMap<QString, QString>& fields = {});
    // One row with the columns and values of the map, every value quoted.
    void insertRow(Role r, const QString& table, const QMap<QString, QString>& values);
    QString triggerStatus(qint64 recId);
    QString triggerMessage(qint64 recId);
    // One pass of the queue as a tick makes it: connect branch and head office, share settings
    // (the share row above is added when the branch has none), dispatch, close. Around the pass
    // each row of the site's company in both databases has two twins, one under the twin company
    // and one under a twin branch ('9' and the branch's last two digits); the pass must leave
    // the branch's twins as they were (a failure names the table), and they go again after it.
    void runQueue();

    // The branch shares the stock, debtor, creditor, ledger, purchasing and VIP areas of another
    // branch (kBranch: its own): its SysBRShare row (under its own company and branch, where the
    // server looks) names that branch for each area, and the share settings say so from now on.
    void shareAreasOf(const QString& branch);
    // The passes of the queue from now on put no twins beside the rows (for a test whose rows
    // the twins would change, such as a count of a whole table in head office's reads).
    void withoutTwins() { m_twins = false; }

    void writeConfig(const QString& text);  // replaces VORero16.cnf
    void setNow(const QDateTime& t);

    TvData data;
    RecordingReporter reporter;

  private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
    QByteArray m_oldProgramFiles;
    bool m_oldDiskSyncs = true;
    bool m_twins = true;
    std::unique_ptr<db::DbConnection> m_conns[5];
};

// Creates a database file of a role from the schema files (used by tests and the demo site).
void createDatabase(const QString& path, const QString& schemaRole);
// Removes the template databases of other builds (the folders under `base` whose names start
// with `prefix`, but `kept`) that no test process holds.
void removeUnheldTemplates(const QString& base, const QString& prefix, const QString& kept);
// Holds the template folder for as long as this process runs, as each test process does with its
// own: their removal waits for the process to end. The descriptor that holds it.
int holdTemplates(const QString& folder);
QString schemaFolder();

}  // namespace testsupport
