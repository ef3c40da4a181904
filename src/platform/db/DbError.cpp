#include "platform/db/DbError.h"

namespace db {

EDatabaseError::EDatabaseError(const QString& message, const QString& sqlState, int nativeError,
                               bool connectionFault)
    : std::runtime_error(message.toStdString()),
      m_message(message),
      m_sqlState(sqlState),
      m_nativeError(nativeError),
      m_connectionFault(connectionFault) {}

EFieldNotFound::EFieldNotFound(const QString& fieldName)
    : EDatabaseError(QStringLiteral("Field '%1' not found").arg(fieldName)), m_field(fieldName) {}

EConvertError::EConvertError(const QString& fieldName, const QString& message)
    : EDatabaseError(message), m_field(fieldName) {}

}  // namespace db
