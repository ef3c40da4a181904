// The demo site run as scripts/demo runs it, its head office holding ordinary doubles: after the
// run, every number column of the branch holds numbers, never a text or a blob.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "SiteSchema.h"
#include "platform/db/DbConnection.h"
#include "tools/DemoSite.h"

namespace {

bool isNumberType(const QString& declared) {
    const QString t = declared.toUpper();
    return t.contains(u"INT") || t.startsWith(u"NUMERIC") || t.startsWith(u"DECIMAL") ||
           t.startsWith(u"FLOAT") || t.startsWith(u"REAL") || t.startsWith(u"DOUBLE");
}

// Each table's columns of a number type, with their declared types.
QList<std::pair<QString, QList<std::pair<QString, QString>>>> numberColumns(db::DbConnection& c) {
    QList<std::pair<QString, QList<std::pair<QString, QString>>>> out;
    const db::DbResult tables = c.select(QStringLiteral(
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
    for (const auto& t : tables.rows) {
        const QString table = t[0].text;
        QList<std::pair<QString, QString>> cols;
        for (const auto& col :
             c.select(
                  QStringLiteral("SELECT name, type, pk FROM pragma_table_info('%1')").arg(table))
                 .rows)
            if (isNumberType(col[1].text) && col[2].integer == 0)
                cols.append({col[0].text, col[1].text});
        if (!cols.isEmpty()) out.append({table, cols});
    }
    return out;
}

}  // namespace

TEST(DemoSiteValues, NoNumberColumnOfTheBranchHoldsATextOrABlob) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString site = dir.path() + QStringLiteral("/site");
    ASSERT_EQ(demotest::runTool({QStringLiteral("make"), site}).code, 0);
    // Head office's plain numbers as a double holds them: a third more, 16 digits and more.
    {
        auto hq = sitetools::openDatabase(site, QStringLiteral("VORHQ"));
        for (const auto& [table, cols] : numberColumns(*hq)) {
            QStringList sets;
            for (const auto& [name, type] : cols)
                if (!type.contains(u'(') && !type.toUpper().contains(u"INT"))
                    sets << QStringLiteral("[%1] = [%1] + 1.0 / 3").arg(name);
            if (!sets.isEmpty())
                hq->execute(QStringLiteral("UPDATE [%1] SET %2").arg(table, sets.join(u',')));
        }
    }
    ASSERT_NO_FATAL_FAILURE(demotest::workOff(site));

    auto branch = sitetools::openDatabase(site, QStringLiteral("VORBranch"));
    QStringList held;
    qint64 fractions = 0;
    for (const auto& [table, cols] : numberColumns(*branch)) {
        for (const auto& [name, type] : cols) {
            const db::DbResult r = branch->select(
                QStringLiteral("SELECT SUM(typeof([%1]) IN ('text', 'blob')), SUM(typeof([%1]) = "
                               "'real' AND [%1] <> round([%1])) FROM [%2]")
                    .arg(name, table));
            if (r.rows[0][0].integer > 0)
                held << QStringLiteral("%1.%2: %3").arg(table, name).arg(r.rows[0][0].integer);
            fractions += r.rows[0][1].integer;
        }
    }
    EXPECT_EQ(held, QStringList{});
    // The copies brought head office's doubles to the branch.
    EXPECT_GT(fractions, 20);
}
