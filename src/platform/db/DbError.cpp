#include "platform/db/DbError.h"

#include <atomic>

namespace db {
namespace {
std::atomic<quint64> g_connectionFaults{0};
QString g_lastFault;  // the server runs its database work on one thread
}  // namespace

quint64 connectionFaultsRaised() { return g_connectionFaults.load(); }
QString lastConnectionFault() { return g_lastFault; }

EDatabaseError::EDatabaseError(const QString& message, const QString& sqlState, int nativeError,
                               bool connectionFault)
    : std::runtime_error(message.toStdString()),
      m_message(message),
      m_sqlState(sqlState),
      m_nativeError(nativeError),
      m_connectionFault(connectionFault) {
    if (connectionFault) {
        g_lastFault = message;
        ++g_connectionFaults;
    }
}

EFieldNotFound::EFieldNotFound(const QString& fieldName)
    : EDatabaseError(QStringLiteral("Field '%1' not found").arg(fieldName)), m_field(fieldName) {}

EConvertError::EConvertError(const QString& fieldName, const QString& message)
    : EDatabaseError(message), m_field(fieldName) {}

}  // namespace db
