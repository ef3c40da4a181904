#include "platform/db/DbError.h"

namespace db {

EDatabaseError::EDatabaseError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

EFieldNotFound::EFieldNotFound(const QString& fieldName)
    : EDatabaseError(QStringLiteral("Field '%1' not found").arg(fieldName)), m_field(fieldName) {}

EConvertError::EConvertError(const QString& fieldName, const QString& message)
    : EDatabaseError(message), m_field(fieldName) {}

}  // namespace db
