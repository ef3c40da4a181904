// Demo rows of the creditor code tables: two categories, a group, a claim reason, a rebate code
// and a statement reconciliation reason at head office, and an old category at the branch that
// the copy replaces.
#include "demo/DemoArea.h"
#include "platform/db/DbConnection.h"

namespace {

const char* const kStamp = "'2026/12/15', '09:00:00', 'HQUSER', 'HQ-PC'";

void fillCodes(db::DbConnection& hq, db::DbConnection& branch, QStringList& queue) {
    const QString s = QString::fromLatin1(kStamp);
    hq.execute(
        QStringLiteral(
            "INSERT INTO CRDCategory (CO, Category, Description, DTODate, DTOTime, DTOUser, "
            "DTOMacID) VALUES ('01', 'LOCAL', 'Local suppliers', %1), ('01', 'IMPORT', "
            "'Importers', %1) ;\r\n"
            "INSERT INTO CRDGroups (CO, GroupCode, Description, SAPCode, DTODate, DTOTime, "
            "DTOUser, DTOMacID) VALUES ('01', 'GRP001', 'Hardware', 'SAP10', %1) ;\r\n"
            "INSERT INTO CRDClaimRsn (CO, ClaimCode, Description, ShortName, GLAcNo, DTODate, "
            "DTOTime, DTOUser, DTOMacID, GLSubAccNo) VALUES ('01', 'SHORT', 'Short delivered', "
            "'Short', '4100', %1, 0) ;\r\n"
            "INSERT INTO CRDREBATECODE (CO, REBATECODE, DESCRIPTION, SHORTNAME, REBATETYPE, "
            "CLAIMCODE, GLACNO, DTODATE, DTOTIME, DTOUSER, DTOMACID, SAPGLACC) VALUES ('01', "
            "'VOL', 'Volume rebate', 'Volume', 'V', 'SHORT', '4200', %1, '') ;\r\n"
            "INSERT INTO CRDSTMTRSN (CO, RECONCODE, DESCRIPTION, DTODATE, DTOTIME, DTOUSER, "
            "DTOMACID) VALUES ('01', 'PRICE', 'Price difference', %1) ;")
            .arg(s));
    branch.execute(
        QStringLiteral("INSERT INTO CRDCategory (CO, Category, Description) VALUES "
                       "('01', 'OLD', 'Withdrawn category') ;"));
    for (const char* code : {"CRDCA", "CRDGRP", "CRDCT", "CRDRB", "CRDSR"})
        queue << demo::trigger(
            {.code = QString::fromLatin1(code), .stockCode = QStringLiteral("DEMO")});
}

const demo::DemoAreaRegistrar codes{{"creditor code tables", &fillCodes}};

}  // namespace
