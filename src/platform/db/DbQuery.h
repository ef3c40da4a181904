#pragma once

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <memory>

#include "platform/db/DbConnection.h"
#include "platform/db/DbField.h"

namespace db {

// A query bound to one connection. Its SQL is a list of lines; open() reads every row into
// memory, so a query stays readable while other statements run on the same connection.
class DbQuery {
  public:
    explicit DbQuery(DbConnection* connection = nullptr, QString name = {});

    const QString& name() const { return m_name; }
    void setConnection(DbConnection* c) { m_connection = c; }
    DbConnection* connection() const { return m_connection; }

    QStringList SQL;  // the lines of the statement
    QString sqlText() const { return SQL.join(QStringLiteral("\r\n")); }

    // Provider options ("CursorType", "FetchAll", ...) are accepted and ignored.
    void setOption(const QString&, const QString&) {}

    // A text as its column holds it (VARCHAR or NVARCHAR); Unknown: the engine asks the server
    // where it can.
    void setParam(const QString& name, const QString& v,
                  DbValue::TextOf of = DbValue::TextOf::Unknown);
    void setParamInt(const QString& name, qint64 v);
    void setParamReal(const QString& name, double v);
    void setParamBlob(const QString& name, const QByteArray& v);
    // A NULL as the column's kind (Blob for a binary column); Null: the engine asks the server
    // where it can.
    void setParamNull(const QString& name, DbValue::Kind kind = DbValue::Kind::Null);
    void clearParams() { m_params.clear(); }

    void open();     // runs SQL and keeps every row; throws EDatabaseError
    void execSQL();  // runs SQL as one batch; throws EDatabaseError
    void close();
    bool active() const { return m_active; }

    int recordCount() const { return m_active ? int(m_result.rows.size()) : 0; }
    bool eof() const { return !m_active || m_row >= m_result.rows.size(); }
    void first() { m_row = 0; }
    void moveTo(int row) {
        m_row = std::clamp(qsizetype(row), qsizetype(0), qsizetype(m_result.rows.size()));
    }
    void next() {
        if (m_row < m_result.rows.size()) ++m_row;
    }
    int recNo() const { return int(m_row); }

    bool hasField(const QString& name) const;
    int indexOf(const QString& name) const;          // -1 when the row has no such column
    DbField fieldByName(const QString& name) const;  // throws EFieldNotFound
    int fieldCount() const { return int(m_result.columns.size()); }
    DbField field(int index) const;
    const DbResult& result() const { return m_result; }

    struct FieldIndex;  // shared by the reads of one result shape

  private:
    void setParamValue(const QString& name, const DbValue& v);
    DbConnection& conn() const;

    QString m_name;
    DbConnection* m_connection = nullptr;
    DbParams m_params;
    DbResult m_result;
    std::shared_ptr<const FieldIndex> m_index;  // column name -> position, one per result shape
    qsizetype m_row = 0;
    mutable qsizetype m_next = 0;  // the column after the one last found by name
    bool m_active = false;
};

}  // namespace db
