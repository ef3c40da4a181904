#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "data/SqlValues.h"
#include "data/TableCopy.h"
#include "platform/db/DbBatch.h"
#include "platform/db/DbQuery.h"

// The pieces every record class shares (audit rows, web-shop notifications, ledger rows,
// masters): field slots that tie each field to its column, the checks with their result text,
// the stamp defaults, and adding the record's statement to the batch.
namespace RecordKit {

// The order the checks of a record class run in.
enum class Order {
    StopAtFirst,  // the first failing check is reported; the rest do not run
    LastWins,     // every check runs; the last failure is the one reported
};

// Sets code "0" and an empty message, then keeps the failure its order reports.
class Checks {
  public:
    Checks(QString& code, QString& message, Order order = Order::LastWins)
        : m_code(code), m_message(message), m_order(order) {
        m_code = QStringLiteral("0");
        m_message.clear();
    }
    // Records the failure when `failed`; false once a failure is kept, so a caller that stops at
    // the first can leave.
    bool fail(bool failed, const char* code, const char* message) {
        if (failed && (m_order == Order::LastWins || ok())) {
            m_code = QString::fromLatin1(code);
            m_message = QString::fromLatin1(message);
        }
        return ok();
    }
    bool ok() const { return m_code == QLatin1String("0"); }
    // "0", or the code, " - " and the message.
    QString result() const { return ok() ? m_code : m_code + QStringLiteral(" - ") + m_message; }

  private:
    QString& m_code;
    QString& m_message;
    Order m_order;
};

// The defaults the blank stamp fields of a record take.
struct StampDefaults {
    QString user;
    QString macId;
};
// Fills the blank stamp fields of a row the branch writes itself: today, now and the defaults.
void fillBlankStamps(QString& date, QString& time, QString& user, QString& macId,
                     const StampDefaults& defaults);

// Adds a record's statement to SQL buffer 1 when its result is "0"; otherwise hands the result
// to `failed` (which logs it and sets the row's message as the handler words them) and adds
// nothing.
bool append(const QString& result, const QString& statement,
            const std::function<void(const QString&)>& failed);
bool append(const QString& result, db::Shaped statement,
            const std::function<void(const QString&)>& failed);
// A failure reaction that sets sErrorMsg to prefix + result and logs it.
std::function<void(const QString&)> reportAs(const QString& prefix);

// The fields of a record class and the columns they hold, in statement order: one table from
// which clearing, filling from a row, the column list and the value list are all made.
template <class R>
struct FieldSlot {
    FieldSlot(const char* c, int w, QString R::*t)
        : column(QString::fromLatin1(c)), width(w), text(t) {}
    FieldSlot(const char* c, double R::*r) : column(QString::fromLatin1(c)), real(r) {}
    FieldSlot(const char* c, int R::*i) : column(QString::fromLatin1(c)), integer(i) {}
    FieldSlot(const char* c, qint64 R::*i) : column(QString::fromLatin1(c)), wholeNumber(i) {}
    QString column;
    int width = -1;  // a text is cut to this many characters; -1 keeps it whole
    QString R::*text = nullptr;
    double R::*real = nullptr;
    int R::*integer = nullptr;
    qint64 R::*wholeNumber = nullptr;  // an integer column kept whole (beyond int)
};

template <class R>
TableCopy::Columns columnsOf(const QVector<FieldSlot<R>>& fieldSlots) {
    TableCopy::Columns c;
    c.reserve(fieldSlots.size());
    for (const auto& s : fieldSlots) {
        if (s.text)
            c.append({s.column, TableCopy::Kind::Text, s.width});
        else if (s.real)
            c.append({s.column, TableCopy::Kind::Real, -1});
        else
            c.append({s.column, TableCopy::Kind::Integer, -1});
    }
    return c;
}

template <class R>
void clearFields(R& rec, const QVector<FieldSlot<R>>& fieldSlots) {
    for (const auto& s : fieldSlots) {
        if (s.text)
            (rec.*s.text).clear();
        else if (s.real)
            rec.*s.real = 0;
        else if (s.wholeNumber)
            rec.*s.wholeNumber = 0;
        else
            rec.*s.integer = 0;
    }
}

template <class R>
void assignFields(R& rec, const QVector<FieldSlot<R>>& fieldSlots, const db::DbQuery& row,
                  const QString& table) {
    for (const auto& s : fieldSlots) {
        if (s.text)
            rec.*s.text = TableCopy::text(row, table, s.column);
        else if (s.real)
            rec.*s.real = TableCopy::real(row, table, s.column);
        else if (s.wholeNumber)
            rec.*s.wholeNumber = TableCopy::integer(row, table, s.column);
        else
            rec.*s.integer = int(TableCopy::integer(row, table, s.column));
    }
}

// The slots but those of the named columns (compared without regard to case): a copy that
// leaves those fields at their Prepare values.
template <class R>
QVector<FieldSlot<R>> slotsExcept(const QVector<FieldSlot<R>>& fieldSlots,
                                  const QStringList& columns) {
    QVector<FieldSlot<R>> out;
    for (const auto& s : fieldSlots)
        if (!columns.contains(s.column, Qt::CaseInsensitive)) out.append(s);
    return out;
}

// One field's value written into a statement, a text cut to its width: `Out` is db::Shaped or
// SqlValues::TextOut.
template <class R, class Out>
void writeFieldValue(Out& out, const R& rec, const FieldSlot<R>& s) {
    if (s.text)
        out.text(SqlValues::cut(rec.*s.text, s.width));
    else if (s.real)
        out.text(SqlValues::real(rec.*s.real));
    else if (s.wholeNumber)
        out.text(SqlValues::integer(rec.*s.wholeNumber));
    else
        out.text(SqlValues::integer(rec.*s.integer));
}
// The quoted values of the fields.
template <class R>
QStringList fieldValues(const R& rec, const QVector<FieldSlot<R>>& fieldSlots) {
    QStringList out;
    out.reserve(fieldSlots.size());
    for (const auto& s : fieldSlots) {
        QString v;
        SqlValues::TextOut o(v);
        writeFieldValue(o, rec, s);
        out << v;
    }
    return out;
}
// The same values written into a statement, joined by ",".
template <class R, class Out>
void writeFieldValues(Out& out, const R& rec, const QVector<FieldSlot<R>>& fieldSlots) {
    bool first = true;
    for (const auto& s : fieldSlots) {
        if (!first) out.sql(u",");
        first = false;
        writeFieldValue(out, rec, s);
    }
}

// The skeleton of a record class R, made from its slot table R::fieldSlots(): the result of its
// checks and its statement, its column list, clearing its fields, their quoted values and
// copying them from a row.
template <class R>
class Record {
  public:
    using Slot = FieldSlot<R>;

    QString zErrorCode, zErrorMessage, zReturnSQL;

    static const TableCopy::Columns& columns() {
        static const TableCopy::Columns c = columnsOf(R::fieldSlots());
        return c;
    }
    // Fills the fields from the current row of a read of the table, but the named columns, which
    // keep their values. A column the row lacks, or a value that will not convert, throws naming
    // the table and column.
    void copyFrom(const db::DbQuery& row, const QString& table, const QStringList& kept = {}) {
        assignFields(static_cast<R&>(*this), slotsExcept(R::fieldSlots(), kept), row, table);
    }

  protected:
    // Every field of the slot table empty or 0, and no statement.
    void clearSlots() {
        clearFields(static_cast<R&>(*this), R::fieldSlots());
        zReturnSQL.clear();
    }
    QStringList slotValues() const {
        return fieldValues(static_cast<const R&>(*this), R::fieldSlots());
    }
    template <class Out>
    void writeSlotValues(Out& out) const {
        writeFieldValues(out, static_cast<const R&>(*this), R::fieldSlots());
    }
};

}  // namespace RecordKit
