#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// Whose fault a failure is (the engines decide by one table, DbFaults).
enum class Fault {
    Row,         // the data or the statement: the row fails
    Connection,  // locked, busy, link lost, deadlock victim, lock time-out
    Storage,     // disk or log full, out of memory, an I/O error, a file read-only or gone
    KeyExists,   // a key that is there already (the row's, unless its caller decides)
    Damaged,     // a file the engine finds damaged: the row waits, and the server stops
};

// An error from a database engine; the text is the engine's (driver's) own message.
// sqlState is the ODBC SQLSTATE (empty for other engines), nativeError the engine's own code
// (the SQLite result code, the server's error number). A connection fault is a failure whose
// cause is the connection or the storage, not the data: the row in hand is retried.
class EDatabaseError : public std::runtime_error {
  public:
    explicit EDatabaseError(const QString& message, const QString& sqlState = {},
                            int nativeError = 0, bool connectionFault = false);
    EDatabaseError(const QString& message, const QString& sqlState, int nativeError, Fault fault);
    const QString& message() const { return m_message; }
    const QString& sqlState() const { return m_sqlState; }
    int nativeError() const { return m_nativeError; }
    Fault fault() const { return m_fault; }
    // Not the row's fault: the connection's or the storage's.
    bool isConnectionFault() const {
        return m_fault == Fault::Connection || m_fault == Fault::Storage ||
               m_fault == Fault::Damaged;
    }
    bool isKeyExists() const { return m_fault == Fault::KeyExists; }

  private:
    QString m_message;
    QString m_sqlState;
    int m_nativeError = 0;
    Fault m_fault = Fault::Row;
};

// Sees the connection faults raised on this thread while it lives, whether the work that met
// them caught them or not: work that catches its own errors (a handler that returns false)
// still shows whether its failure was the connection's. Watches nest, each seeing every fault
// raised in its lifetime; they end in the order opposite to their start (they live on the
// stack).
class FaultWatch {
  public:
    FaultWatch();
    ~FaultWatch();
    FaultWatch(const FaultWatch&) = delete;
    FaultWatch& operator=(const FaultWatch&) = delete;

    bool seen() const { return m_seen; }
    // The text of the last fault seen (empty when there was none).
    const QString& fault() const { return m_fault; }
    // Its kind: Connection, Storage or Damaged (Row when there was none).
    Fault kind() const { return m_kind; }

  private:
    friend class EDatabaseError;
    FaultWatch* m_outer = nullptr;
    bool m_seen = false;
    QString m_fault;
    Fault m_kind = Fault::Row;
};

// The text of any exception: a database error's message, else what() read as UTF-8.
QString messageOf(const std::exception& e);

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
