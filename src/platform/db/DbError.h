#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// An error from a database engine; the text is the engine's (driver's) own message.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A field asked for by a name that the row does not have.
class EFieldNotFound : public EDatabaseError {
public:
    explicit EFieldNotFound(const QString& fieldName);
    const QString& fieldName() const { return m_field; }

private:
    QString m_field;
};

// A field whose value does not convert to the kind asked for.
class EConvertError : public EDatabaseError {
public:
    EConvertError(const QString& fieldName, const QString& message);
    const QString& fieldName() const { return m_field; }

private:
    QString m_field;
};

}  // namespace db
