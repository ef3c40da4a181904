#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"

// Notification rows for the web-shop integration service: one OnlineSvrTrig row per active
// web-shop application of a platform, for one change of stock data.
namespace vtOnlineSvrTrig {

// Create with the branch connection, Prepare, set the change's fields, GenerateSQL; on "0"
// zReturnSQL holds one INSERT per active application, each followed by " ;" (empty when no
// application is active). The record runs no statement; it only reads SysAppSettings.
class TOnlineSvrTrig {
  public:
    explicit TOnlineSvrTrig(db::DbConnection* xDatabase);
    virtual ~TOnlineSvrTrig() = default;

    void Prepare();
    // "0", or the code of the last failing check (or "9" for a failed read of the
    // applications), " - " and its message.
    QString GenerateSQL();

    db::DbConnection* zDatabase;  // not owned
    db::DbQuery zQuery1;
    QString zErrorCode, zErrorMessage, zReturnSQL;
    qint64 zFoundRecID = 0;
    QString zPlatform;  // "WC" after Prepare
    QString zStatus;    // rows are always written waiting ("0")
    QString zCO, zBranch, zTxTp, zStockCode, zLinkCode, zDescription1, zPriceCode, zAccount,
        zSubAccount, zDocNo, zText1, zText2, zText3, zCreateDate, zCreateTime, zCreateUser,
        zCreateMacID, zProcessDate, zProcessTime, zProcessUser, zProcessMacID, zReturnMsg,
        zAPIRequest, zAPIResponse;
    int zAppID = 0;  // set per application by GenerateSQL

  private:
    void ClearFields();
    bool Validate();
    bool ReadSysAppSettings();
    QString BuildInsertSQL() const;
};

// Prepares the record for the change of the trigger row in hand: the service's company and
// branch, the row's code, today's date and time and the server's name; callers add the rest.
void prepareForTrigger(TOnlineSvrTrig& t);
// The generated statements as one buffer line (the buffer ends it with its own " ;").
QString bufferLine(const TOnlineSvrTrig& t);
// The notification of the trigger row in hand as one buffer line: prepared for the row, then
// `fill` sets the change's own fields. When it cannot be generated, sErrorMsg is errorHead and
// the reason, logged, and there is no line.
std::optional<QString> lineForTrigger(const std::function<void(TOnlineSvrTrig&)>& fill,
                                      const QString& errorHead);
// The same for a change to the row's stock item; priceCode names the price that changed, if any.
std::optional<QString> lineForItem(const QString& priceCode, const QString& errorHead);

}  // namespace vtOnlineSvrTrig
