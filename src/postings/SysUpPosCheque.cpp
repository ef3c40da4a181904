/*
 * Describes the cheque register to the shared PosRegisterCopy::copy: which columns to update or
 * insert, and how to find the row. The column lists are built once and kept, while the key clause
 * and the document text are rebuilt from the trigger row on each call.
 */
#include "postings/SysUpPosCheque.h"

#include "data/SqlValues.h"
#include "data/SysVoz.h"
#include "postings/PosRegisterCopy.h"

using namespace SysVoz;

namespace SysUpPosCheque {

bool sud_Process() {
    using SqlValues::quote;
    // Amount is a key, so this kind matters only for the insert list; the update list does not
    // contain it.
    static const TableCopy::Kinds kinds{.reals = {QStringLiteral("Amount")}};
    // The keys (CO, Branch, TranDate, Amount) stay as they are in an update.
    static const TableCopy::Columns updated = TableCopy::columns(
        QStringLiteral("Account Name CheqDate CheqNo CheqAccNo CheqName CheqBank Phone IDNo "
                       "Supervisor DocTxTp DocNo TillNo DepositDate Status ReScheduleDate DTODate "
                       "DTOTime DTOUser DTOMacID Comment PDCIndicator DepositSlipNo"),
        kinds);
    // Holds the update columns plus the four keys. A column added to one list normally belongs in
    // the other too, or updated and inserted rows will differ.
    static const TableCopy::Columns inserted = TableCopy::columns(
        QStringLiteral("CO Branch TranDate Account Name CheqDate CheqNo CheqAccNo CheqName "
                       "CheqBank Phone IDNo Amount Supervisor DocTxTp DocNo TillNo DepositDate "
                       "Status ReScheduleDate DTODate DTOTime DTOUser DTOMacID Comment "
                       "PDCIndicator DepositSlipNo"),
        kinds);
    // Amount and date do not identify a cheque by themselves: two cheques of 100.00 taken at one
    // branch on the same day match the same clause. This copy therefore sets oneRowOnly, which the
    // voucher copy leaves out.
    return PosRegisterCopy::copy(
        {.unit = QStringLiteral("SysUpPosCheque"),
         .table = QStringLiteral("POSCheqMst"),
         .insertHead = QStringLiteral("INSERT INTO POSCHEQMST ( "),
         .keyClause = QStringLiteral(" WHERE [CO] = ") + quote(sTrigCO) +
                      QStringLiteral(" AND [Branch] = ") + quote(sTrigBranch) +
                      QStringLiteral(" AND [Amount]     = ") + quote(sTrigText1) +
                      QStringLiteral(" AND [TranDate] = ") + quote(sTrigCreateDate),
         .updated = updated,
         .inserted = inserted,
         .notFound = QStringLiteral("NO PosCheque Record Found"),
         .document = QStringLiteral("cheque of ") + sTrigText1 + QStringLiteral(" taken on ") +
                     sTrigCreateDate,
         .oneRowOnly = true});
}

}  // namespace SysUpPosCheque
