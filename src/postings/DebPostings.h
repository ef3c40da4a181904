#pragma once

#include <QString>
#include <QStringList>
#include <array>

#include "platform/db/DbQuery.h"

namespace vtDebTxan {
class TDebTxan;
}

// What the postings of a document into the debtor ledger share: the header values they post,
// the reads of the branch copy, the look for an earlier posting, the indicator check, and the
// aged-balance recalculation after the posting's batch.
namespace DebPostings {

// The branch copy's header, read once before anything is written.
struct Header {
    QString co, account, sourceBranch, tranDate, docNo, reference, txTp, details, drCr;
    QString totalVATText, totalInclText;  // as the database gives them, for messages
    QString dtoDate, dtoTime, dtoUser, dtoMacID;
    qint64 ap = 0;
    double totalIncl = 0, totalVAT = 0, balance = 0;
    std::array<double, 8> aged{};  // DCurr, D030, D060, D090, D120, D150, D180, DOver
};
Header readHeader(const db::DbQuery& row, const QString& table);

// The ledger's text widths. A header may hold a longer Reference, and the contra row adds to
// the header's Details: the ledger row takes what fits, whole characters, and is posted.
constexpr int kReferenceWidth = 50;
constexpr int kDetailsWidth = 100;
QString ledgerText(const QString& text, int width);

// Starts a fresh ledger row for the header: what every posting fills alike. The company, the
// source branch and the document type are the posting's own; the sub-account, VAT, aged and
// stamp fields are left to it.
void fillLedgerRow(vtDebTxan::TDebTxan& t, const Header& h, const QString& co,
                   const QString& sourceBranch, const QString& docType);

// " WHERE [CO] = 'co' AND [Branch] = ..." of the named columns and values, each value quoted.
QString where(const QStringList& columns, const QStringList& values);

// Reads one table of the branch copy. A failure logs logText, a carriage return and the
// database's message, leaves messageText with the same ending as the row's message, sets
// status "5" and gives false. *found tells whether rows came back.
bool readCopy(db::DbQuery& q, const QStringList& lines, const QString& logText,
              const QString& messageText, bool* found = nullptr);

// Looks for an account's debtor master row on vLoadQuery1, held for `holder`; `select` is the
// statement up to its WHERE. A read error is readCopy's, with "SQL Error on Table: DEBMaster".
// *found tells whether the account is there.
bool readAccount(const QString& holder, const QString& select, const QString& co,
                 const QString& account, bool* found);

enum class Earlier { None, Found, Failed };
// Looks for the document's ledger rows. Found: status "9" with foundText. Failed: status "5";
// logText and messageText, each with a carriage return and the database's message, are logged
// and left as the message.
Earlier findEarlier(db::DbQuery& q, const QStringList& lines, const QString& foundText,
                    const QString& logText, const QString& messageText);

// The ledger knows a debit "D" and a credit "C". A blank indicator is left to the ledger
// record's own check; any other value fails the posting with status "5" and a message.
bool checkDrCr(const QString& drCr);

// Rebuilds the account's aged balances after the posting's batch. The posting's outcome stands
// whatever the recalculation gives; a recalculation that fails adds its message to the row's.
// A posting that succeeded without a status of its own ends "9" with successText then.
void recalcAfterPosting(const QString& account, qint64 ap, const QString& successText);

}  // namespace DebPostings
