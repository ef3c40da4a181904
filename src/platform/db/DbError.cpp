#include "platform/db/DbError.h"

namespace db {
namespace {
thread_local FaultWatch* g_innermost = nullptr;
}  // namespace

FaultWatch::FaultWatch() : m_outer(g_innermost) { g_innermost = this; }
FaultWatch::~FaultWatch() { g_innermost = m_outer; }

EDatabaseError::EDatabaseError(const QString& message, const QString& sqlState, int nativeError,
                               bool connectionFault)
    : EDatabaseError(message, sqlState, nativeError,
                     connectionFault ? Fault::Connection : Fault::Row) {}

EDatabaseError::EDatabaseError(const QString& message, const QString& sqlState, int nativeError,
                               Fault fault)
    : std::runtime_error(message.toStdString()),
      m_message(message),
      m_sqlState(sqlState),
      m_nativeError(nativeError),
      m_fault(fault) {
    if (isConnectionFault())
        for (FaultWatch* w = g_innermost; w; w = w->m_outer) {
            w->m_seen = true;
            w->m_fault = message;
            w->m_kind = fault;
        }
}

QString messageOf(const std::exception& e) {
    if (auto* de = dynamic_cast<const EDatabaseError*>(&e)) return de->message();
    return QString::fromUtf8(e.what());
}

EFieldNotFound::EFieldNotFound(const QString& fieldName)
    : EDatabaseError(QStringLiteral("Field '%1' not found").arg(fieldName)), m_field(fieldName) {}

EConvertError::EConvertError(const QString& fieldName, const QString& message)
    : EDatabaseError(message), m_field(fieldName) {}

}  // namespace db
