#pragma once

#include <QString>
#include <QStringView>
#include <vector>

#include "platform/db/DbValue.h"

namespace db {

// The marker a shape holds where each of its values stands. The shape holds it nowhere else:
// every value, whatever characters it holds (NUL, this marker, quotes), stands apart as a value,
// so no character of head office's data reads as SQL or as the place of a value.
constexpr QChar kValueMark = QChar(1);

// 'text' with every quote doubled (N'text' for Unicode): the one way a text is written into a
// statement's text. A text that one literal would not carry as head office holds it is written in
// pieces, CONCAT('piece', CHAR(0), 'piece'): a NUL as CHAR(0) (it would end the statement's text
// for some drivers), the line break after a backslash as CHAR(13) or CHAR(10) (SQL Server's line
// continuation), a lone surrogate as NCHAR(n). No CONCAT takes more than 254 pieces (CONCATs of
// CONCATs beyond), and one that may pass 4,000 characters opens with CAST(... AS NVARCHAR(MAX))
// (VARCHAR(MAX) for a plain text), so that SQL Server keeps the text whole at any length.
void appendQuoted(QString& out, QStringView text, bool unicode);

// One statement the server builds, held as its shape (the text with a mark where each value
// stands) and its values apart, so that an engine runs every statement of one shape from one
// prepared form; the text is made only when somebody reads it (a failed batch's copy, a file).
// The text is exactly the statement the same pieces written as text give.
class Shaped {
  public:
    Shaped() = default;
    explicit Shaped(QStringView fixed) { sql(fixed); }

    // Text of the statement itself, written as it stands. A quoted value inside it that holds
    // the marker becomes a value of its own; the marker anywhere else is refused
    // (EDatabaseError): it can only be a value written unquoted.
    Shaped& sql(QStringView fixed) {
        if (fixed.contains(kValueMark)) return fixedWithMark(fixed);
        m_key.append(fixed);
        return *this;
    }
    Shaped& sql(const QString& fixed) { return sql(QStringView(fixed)); }
    Shaped& sql(QLatin1String fixed) {
        if (fixed.contains(kValueMark)) return fixedWithMark(QString(fixed));
        m_key.append(fixed);
        return *this;
    }
    // A value written 'text' (N'text' when unicode).
    Shaped& text(const QString& v, bool unicode = false);
    // A number written as its digits; a minus sign is text of the statement, as a reader of
    // the statement's text takes it.
    Shaped& number(qint64 v);
    // A number already written ("12.5", "-3", "0"); what is not a plain number goes as a
    // quoted text, never as text of the statement.
    Shaped& number(QStringView written);
    // A value already written as SQL: 'text', N'text' or a number become values; anything
    // else (NULL, CONCAT(...)) is written as text of the statement, as sql() writes it.
    Shaped& literal(QStringView written);

    // The statement as text.
    QString text() const;
    // The statement's text up to and with the quote that opens its first quoted value, or its
    // first `chars` characters when that comes first: enough for a message that names the
    // statement by its start and never shows a value that may be a secret.
    QString start(qsizetype chars = 400) const;
    // The shape: the text with kValueMark in place of each value.
    const QString& key() const { return m_key; }
    const std::vector<DbValue>& values() const { return m_values; }
    bool isEmpty() const { return m_key.isEmpty(); }
    // Leaves out blanks and control characters at both ends of the statement, as a buffer
    // trims a line.
    void trim();
    void reserve(qsizetype chars, size_t values) {
        m_key.reserve(chars);
        m_values.reserve(values);
        m_written.reserve(values);
    }

  private:
    Shaped& fixedWithMark(QStringView fixed);

    QString m_key;
    std::vector<DbValue> m_values;
    // Per value: how it is written back: empty for a text, "N" for a Unicode text, the digits
    // as given for a number (a number's value alone would lose "2.50").
    std::vector<QString> m_written;
};

// A batch as its parts, in order: texts of one or more statements as they stand, and shaped
// statements. Its text is every part's text, each shaped statement ended by " ;", joined by
// line breaks, as the SQL buffers join their lines.
class Batch {
  public:
    struct Part {
        QString text;  // when the part is text
        Shaped shaped;
        bool isShaped = false;
        QString toText() const { return isShaped ? shaped.text() + QStringLiteral(" ;") : text; }
    };
    Batch() = default;
    explicit Batch(const QString& text) { add(text); }
    explicit Batch(Shaped s) { add(std::move(s)); }
    void add(const QString& text) { m_parts.push_back(Part{text, {}, false}); }
    void add(Shaped s) { m_parts.push_back(Part{{}, std::move(s), true}); }
    void add(const Batch& other) {
        m_parts.insert(m_parts.end(), other.m_parts.begin(), other.m_parts.end());
    }
    const std::vector<Part>& parts() const { return m_parts; }
    bool isEmpty() const { return m_parts.empty(); }
    // Nothing but blanks: no statement to run.
    bool isBlank() const;
    QString text() const;

  private:
    std::vector<Part> m_parts;
};

}  // namespace db
