#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace db {
class DbConnection;
}

namespace demo {

// One area's demo rows: what head office and the branch hold before the run, and the trigger
// rows it queues (each an INSERT INTO SvrTrig statement, made with trigger()).
struct DemoArea {
    const char* name;
    void (*fill)(db::DbConnection& hq, db::DbConnection& branch, QStringList& queue);
};

std::vector<DemoArea>& demoAreas();

// Put at namespace scope in an area's file: static const demo::DemoAreaRegistrar r{{"name", fn}};
struct DemoAreaRegistrar {
    explicit DemoAreaRegistrar(DemoArea area) { demoAreas().push_back(area); }
};

// The fields of one waiting trigger row of the demo's company and branch.
struct TriggerRow {
    QString code = {};
    QString stockCode = {};
    QString account = {};
    QString priceCode = {};
    QString docNo = {};
    QString linkCode = {};
};

// The INSERT INTO SvrTrig statement of a waiting row, values quoted.
QString trigger(const TriggerRow& row);

// A demo row meant to end other than "9": the status it ends with and why, in the demo's own
// words ("blank code: refused by design"). The report ends with a table of these rows.
struct Meant {
    QString status;
    QString why;
};
// Marks a queued row's statement as meant to end so, and gives the statement back:
//   queue << demo::meant(demo::trigger({...}), "2", "order 5002 is closed at the branch ...");
QString meant(const QString& statement, const char* status, const char* why);
// The rows marked so far, by statement.
const QHash<QString, Meant>& meantRows();

}  // namespace demo
