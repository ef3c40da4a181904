#pragma once

#include "platform/db/DbValue.h"

namespace db {

// A copy of one field of the current row. Text is as stored; integers as digits; reals with
// the digits their column keeps (a reckoned number in the general number format); dates as
// "yyyy/mm/dd[ hh:mm:ss[.mmm]]"; NULL as "" (and 0 as a number).
class DbField {
  public:
    DbField(QString name, DbValue value, bool plainText)
        : m_name(std::move(name)), m_value(std::move(value)), m_plain(plainText) {}

    const QString& name() const { return m_name; }
    const DbValue& value() const { return m_value; }
    QString asString() const;
    qint64 asInteger() const;  // throws EConvertError when the text is not a number
    double asFloat() const;    // throws EConvertError when the text is not a number
    QByteArray asBytes() const;
    bool asBoolean() const;
    bool isNull() const { return m_value.isNull(); }
    bool isPlainText() const { return m_plain; }

  private:
    QString m_name;
    DbValue m_value;
    bool m_plain = false;
};

}  // namespace db
