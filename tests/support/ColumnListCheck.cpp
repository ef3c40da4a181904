#include <gtest/gtest.h>

#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

#include "SiteSchema.h"
#include "data/TableCopy.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbField.h"

// Every column table the code builds a statement from is checked against schema/ when the test
// program ends, so that a column list and its table cannot drift apart unnoticed: each column
// must be a column of its table, a number must go into a column that holds numbers, and a text
// the code cuts to a width must fit the column. Tables that schema/ does not have (made up by a
// test) are left to the test.
namespace {

using TableCopy::Column;
using TableCopy::Kind;

// table (upper case) -> column (upper case) -> each way the code declared it
using Seen = QHash<QString, QHash<QString, QVector<Column>>>;
Seen& seen() {
    static Seen s;
    return s;
}

struct SchemaColumn {
    QString type;    // as declared, upper case: "VARCHAR(30)", "INTEGER", ...
    int width = -1;  // VARCHAR(n): n
};
using Schema = QHash<QString, QHash<QString, SchemaColumn>>;

Schema readSchema() {
    Schema schema;
    QTemporaryDir dir;
    if (!dir.isValid()) return schema;
    static const QRegularExpression width(QStringLiteral("CHAR\\((\\d+)\\)"));
    for (const char* role : {"vorelan", "common", "vpn"}) {
        const QString name = QString::fromLatin1(role);
        sitetools::createDatabase(dir.path() + u'/' + name + QStringLiteral(".db"), name);
        db::DbConnection conn(QStringLiteral("schema-") + name);
        conn.setConnector(QStringLiteral("SQLite"));
        conn.setBaseFolder(dir.path());
        conn.setConnectString(QStringLiteral("Server=.;Database=%1;").arg(name));
        conn.connect();
        const db::DbResult tables =
            conn.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        for (const auto& t : tables.rows) {
            const QString table = db::DbField({}, t[0], false).asString();
            const db::DbResult info =
                conn.select(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
            auto& cols = schema[table.toUpper()];
            for (const auto& c : info.rows) {
                SchemaColumn sc;
                sc.type = db::DbField({}, c[2], false).asString().toUpper();
                const auto m = width.match(sc.type);
                if (m.hasMatch()) sc.width = m.captured(1).toInt();
                cols.insert(db::DbField({}, c[1], false).asString().toUpper(), sc);
            }
        }
    }
    return schema;
}

bool holdsUnicode(const QString& type) {
    return type.startsWith(u'N') &&
           (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT")));
}

bool holdsNumbers(const QString& type) {
    return !type.contains(QLatin1String("CHAR")) && !type.contains(QLatin1String("TEXT"));
}

class ColumnListsMatchSchema : public ::testing::Environment {
  public:
    void SetUp() override {
        TableCopy::setColumnsSeen([](const QString& table, const TableCopy::Columns& cols) {
            auto& t = seen()[table.trimmed().toUpper()];
            for (const Column& c : cols) {
                auto& ways = t[c.name.toUpper()];
                const bool known = std::any_of(ways.cbegin(), ways.cend(), [&](const Column& w) {
                    return w.kind == c.kind && w.width == c.width;
                });
                if (!known) ways << c;
            }
        });
    }
    void TearDown() override {
        TableCopy::setColumnsSeen({});
        if (seen().isEmpty()) return;
        const Schema schema = readSchema();
        ASSERT_FALSE(schema.isEmpty()) << "schema/ could not be read";
        for (auto t = seen().cbegin(); t != seen().cend(); ++t) {
            const auto table = schema.constFind(t.key());
            if (table == schema.cend()) continue;
            for (const auto& ways : t.value())
                for (const Column& c : ways) {
                    const auto col = table->constFind(c.name.toUpper());
                    if (col == table->cend()) {
                        ADD_FAILURE() << "Table " << t.key().toStdString() << " has no column "
                                      << c.name.toStdString() << ", which the code writes";
                        continue;
                    }
                    if ((c.kind == Kind::Integer || c.kind == Kind::Real) &&
                        !holdsNumbers(col->type))
                        ADD_FAILURE() << "Table " << t.key().toStdString() << ": the code writes "
                                      << c.name.toStdString() << " as a number into "
                                      << col->type.toStdString();
                    // SQL Server converts a plain text into a Unicode column through the
                    // database's code page, and a Unicode one into a plain column's index
                    // seeks.
                    if (c.kind == Kind::Text && holdsUnicode(col->type))
                        ADD_FAILURE() << "Table " << t.key().toStdString() << ": the code writes "
                                      << c.name.toStdString() << " as plain text into "
                                      << col->type.toStdString();
                    if (c.kind == Kind::Unicode && !holdsUnicode(col->type))
                        ADD_FAILURE() << "Table " << t.key().toStdString() << ": the code writes "
                                      << c.name.toStdString() << " as N'' text into "
                                      << col->type.toStdString();
                    if ((c.kind == Kind::Text || c.kind == Kind::Unicode) && c.width > 0 &&
                        col->width > 0 && c.width > col->width)
                        ADD_FAILURE() << "Table " << t.key().toStdString() << ": the code cuts "
                                      << c.name.toStdString() << " to " << c.width
                                      << " characters, the column holds " << col->width;
                }
        }
    }
};

[[maybe_unused]] ::testing::Environment* const kColumnListCheck =
    ::testing::AddGlobalTestEnvironment(new ColumnListsMatchSchema);

}  // namespace
