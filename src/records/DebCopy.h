#pragma once

#include <QString>

#include "data/RecordKit.h"

// The debtor records (ledger rows, aged balances, the master) name their checks by this class.
namespace DebCopy {

// The checks of a debtor record: every check runs and the last failure is the one reported.
class Checks : public RecordKit::Checks {
  public:
    Checks(QString& code, QString& message)
        : RecordKit::Checks(code, message, RecordKit::Order::LastWins) {}
};

}  // namespace DebCopy
