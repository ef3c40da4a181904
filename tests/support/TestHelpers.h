#pragma once

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include "app/Handlers.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "support/TestSite.h"

// What the tests share besides the site: rows as column maps, the log of the run, and the
// small pieces of set-up many areas repeat (handlers, periods, a handler that writes a row).
namespace testsupport {

// A row as column -> value, as TestSite::insertRow takes it.
using Row = QMap<QString, QString>;

// The row with the columns of `more` set over those of `base`.
inline Row with(Row base, const Row& more) {
    base.insert(more);
    return base;
}
inline Row with(Row base, const QString& column, const QString& value) {
    base.insert(column, value);
    return base;
}

// Whether a line of this run's log contains the text.
inline bool logged(const QString& text) {
    for (const QString& line : SysVoz::logLines())
        if (line.contains(text)) return true;
    return false;
}

// The lines of this run's log that contain the text, each from the text on.
inline QStringList loggedFrom(const QString& text) {
    QStringList out;
    for (const QString& line : SysVoz::logLines())
        if (line.contains(text)) out << line.mid(line.indexOf(text));
    return out;
}

// The dispatcher with every handler of this build, for the time of a test.
struct Registered {
    Registered() { SysControl::sc_ResetHandlers(); }
    ~Registered() { SysControl::sc_ResetHandlers(); }
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;
};

// Monthly periods 1 to 12 of 2026 at the branch; December is the current one.
inline void monthlyPeriods(TestSite& site) {
    for (int m = 1; m <= 12; ++m) {
        const QDate from(2026, m, 1);
        site.insertRow(Role::Branch, "SysAP",
                       {{"CO", "01"},
                        {"AP", QString::number(m)},
                        {"FromDate", from.toString("yyyy/MM/dd")},
                        {"ToDate", from.addMonths(1).addDays(-1).toString("yyyy/MM/dd")}});
    }
    SysVoz::sCurAP = 12;
}

// A handler's work for the trigger row in hand: a parameter row named by the row's stock code,
// in a batch of its own; false: the batch failed.
inline bool writeStockCodeParameter() {
    SysVoz::sg_AddSQL(QStringLiteral("INSERT INTO SYSParameter (CO, Branch, ModCode, ParamNo, "
                                     "ParamValue) VALUES ('01', '002', 'TST', '%1', 'x')")
                          .arg(SysVoz::sTrigStockCode),
                      QStringLiteral("NEW"));
    return SysVoz::sg_ExecSQL(1);
}

}  // namespace testsupport
