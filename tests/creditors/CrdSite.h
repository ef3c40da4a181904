#pragma once

#include "debtors/DebRefSite.h"
#include "support/TestHelpers.h"

namespace crdtest {

using testsupport::logged;
using testsupport::Role;

// A site whose dispatcher runs every handler of this build (as the debtor copies' tests do).
class CrdSite : public debreftest::DebRefSite {
  protected:
    // Makes the branch refuse the inserts into a table that meet the condition on NEW.
    void refuseWhen(const QString& table, const QString& condition) {
        site.exec(Role::Branch, QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 "
                                               "WHEN %2 BEGIN SELECT RAISE(ABORT, 'insert "
                                               "refused'); END")
                                    .arg(table, condition));
    }
};

}  // namespace crdtest
