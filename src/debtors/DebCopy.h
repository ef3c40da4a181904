#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "data/TableCopy.h"
#include "platform/db/DbQuery.h"

// Reading head-office and branch rows of the debtor tables. A row that lacks a column, or a
// value that does not convert, throws db::EDatabaseError naming the table and the column, so
// the handler can fail the trigger row before anything of it runs. Secret columns never put
// their value into such a message.
namespace DebCopy {

QString text(const db::DbQuery& row, const QString& table, const QString& column);
double real(const db::DbQuery& row, const QString& table, const QString& column);
qint64 integer(const db::DbQuery& row, const QString& table, const QString& column);

// The quoted SQL value of a column of the current row, written as its kind: text cut to its
// width (when it has one), numbers in the general format, integers as digits.
QString sqlValue(const db::DbQuery& row, const TableCopy::Column& c, const QString& table);
// The quoted values of the first `count` columns (all when count < 0), in column order.
QStringList sqlValues(const db::DbQuery& row, const TableCopy::Columns& cols, const QString& table,
                      int count = -1);

// "[a], [b], ..." of the first `count` columns (all when count < 0).
QString bracketedNames(const TableCopy::Columns& cols, int count = -1);

// " WHERE [k1] = 'v1'   AND [k2] = 'v2' ..." from the key columns of the current row.
QString keyCondition(const db::DbQuery& row, const QStringList& keys, const QString& table);

// The checks of a record class: every check runs and the last failure is the one reported.
class Checks {
public:
    Checks(QString& code, QString& message) : m_code(code), m_message(message) {
        m_code = QStringLiteral("0");
        m_message.clear();
    }
    void fail(bool failed, const char* code, const char* message) {
        if (!failed) return;
        m_code = QString::fromLatin1(code);
        m_message = QString::fromLatin1(message);
    }
    bool ok() const { return m_code == QLatin1String("0"); }
    // "0", or the code, " - " and the message.
    QString result() const { return ok() ? m_code : m_code + QStringLiteral(" - ") + m_message; }

private:
    QString& m_code;
    QString& m_message;
};

// Fills the blank stamp fields of a row the branch writes itself: today, now and the defaults.
void fillBlankStamps(QString& date, QString& time, QString& user, QString& macId, const QString& defaultUser,
                     const QString& defaultMacId);

// The fields of a record class and the columns they hold, in statement order: one table from
// which clearing, filling from a row, the column list and the value list are all made.
template <class R>
struct FieldSlot {
    FieldSlot(const char* c, int w, QString R::* t) : column(QString::fromLatin1(c)), width(w), text(t) {}
    FieldSlot(const char* c, double R::* r) : column(QString::fromLatin1(c)), real(r) {}
    FieldSlot(const char* c, qint64 R::* i) : column(QString::fromLatin1(c)), integer(i) {}
    QString column;
    int width = -1;  // a text is cut to this many characters; -1 keeps it whole
    QString R::* text = nullptr;
    double R::* real = nullptr;
    qint64 R::* integer = nullptr;
};

template <class R>
TableCopy::Columns columnsOf(const QVector<FieldSlot<R>>& fieldSlots) {
    TableCopy::Columns c;
    c.reserve(fieldSlots.size());
    for (const auto& s : fieldSlots) {
        if (s.text) c.append({s.column, TableCopy::Kind::Text, s.width});
        else if (s.real) c.append({s.column, TableCopy::Kind::Real, -1});
        else c.append({s.column, TableCopy::Kind::Integer, -1});
    }
    return c;
}

template <class R>
void clearFields(R& rec, const QVector<FieldSlot<R>>& fieldSlots) {
    for (const auto& s : fieldSlots) {
        if (s.text) (rec.*s.text).clear();
        else if (s.real) rec.*s.real = 0;
        else rec.*s.integer = 0;
    }
}

template <class R>
void assignFields(R& rec, const QVector<FieldSlot<R>>& fieldSlots, const db::DbQuery& row, const QString& table) {
    for (const auto& s : fieldSlots) {
        if (s.text) rec.*s.text = text(row, table, s.column);
        else if (s.real) rec.*s.real = real(row, table, s.column);
        else rec.*s.integer = integer(row, table, s.column);
    }
}

// The quoted values of the fields; texts cut to their widths.
QString quotedText(const QString& v, int width);
QString quotedReal(double v);
QString quotedInteger(qint64 v);
template <class R>
QStringList fieldValues(const R& rec, const QVector<FieldSlot<R>>& fieldSlots) {
    QStringList out;
    out.reserve(fieldSlots.size());
    for (const auto& s : fieldSlots) {
        if (s.text) out << quotedText(rec.*s.text, s.width);
        else if (s.real) out << quotedReal(rec.*s.real);
        else out << quotedInteger(rec.*s.integer);
    }
    return out;
}

}  // namespace DebCopy
