#pragma once

#include <QMap>
#include <QString>

#include "support/TestHelpers.h"
#include "support/TestSite.h"

// A site for the ledger postings: the branch's periods 10 to 12 (12 the current), the account
// ACC1 at the branch, and the documents at head office that the upload brings across.
namespace postingsite {

using Row = QMap<QString, QString>;

using testsupport::with;

using testsupport::Registered;

// Periods, the current period and the account.
void prepare(testsupport::TestSite& site);
// A debtor account of the branch, open item.
void addAccount(testsupport::TestSite& site, const QString& account, const QString& name);

// A head-office document header of ACC1 dated 2026/12/10 in period 12, total 100 incl. 13.04
// tax, a debit; `more` replaces or adds columns.
Row header(const QString& txTp, const QString& docNo, const Row& more = {});
// A line of the document.
Row line(const QString& txTp, const QString& docNo, const QString& no, const Row& more = {});
// A header with its lines at head office: lines of 60 and 40 with tax 7.83 and 5.21.
void document(testsupport::TestSite& site, const QString& txTp, const QString& docNo,
              const Row& more = {});

// A payment or a reversal at head office: a header of 40 and its cash payment line, no lines;
// `more` replaces or adds header columns.
void receipt(testsupport::TestSite& site, const QString& txTp, const QString& docNo,
             const QString& drCr, const Row& more = {});

// Queues the document's trigger row, created on createDate, and runs the queue.
qint64 dispatch(testsupport::TestSite& site, const QString& txTp, const QString& docNo,
                const QString& createDate = QStringLiteral("2026/12/10"));
// Sets a handled trigger row waiting again, without the branch's record of it, and runs the
// queue: the same document dispatched again, which the postings' own keys must recognise.
void dispatchAgain(testsupport::TestSite& site, qint64 recId);

// The branch ledger's rows of ACC1, the columns joined by "|", the rows by "/", in RecID order.
QString ledger(testsupport::TestSite& site, const QString& columns);
// The branch's aged-balance row of ACC1 for a period: DCurr..Dover then BCurr..BOver, "|".
QString balance(testsupport::TestSite& site, int ap);

}  // namespace postingsite
