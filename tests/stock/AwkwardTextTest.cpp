/*
 * Sends text that is easily damaged on the way, such as emoji, quotes, control characters and a
 * NUL, from head office to a branch through the trigger queue. Each value travels twice: whole, as
 * the notes of an item that is copied, and cut to 30, as the code of an item head office lacks, so
 * that it returns inside a failure message. The fixture writes the item and both queue rows first,
 * one runQueue call handles them, and only then are the branch and the queue rows read.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "data/SqlValues.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "support/TestSite.h"

using testsupport::Role;
using testsupport::TestSite;

namespace {

// Text that must arrive at the branch, and come back in a written-back message, exactly as head
// office wrote it.
struct Awkward {
    const char* name;
    QString text;
};
// GoogleTest prints a failing parameter with this; the name is readable where the text may hold
// control characters.
void PrintTo(const Awkward& a, std::ostream* os) { *os << a.name; }

class AwkwardText : public ::testing::TestWithParam<Awkward> {
  protected:
    // Values go in as parameters, so the test's own set-up cannot bend them.
    void hqItem(const QString& stockCode, const QString& notes) {
        db::DbQuery q(&site.conn(Role::HQ));
        q.SQL = QStringList{
            "INSERT INTO STKMaster (CO, Branch, StockCode, LinkCode, Description1, Units, Status, "
            "Notes) VALUES ('01', '002', :code, '', 'Tea', 1, 'A', :notes)"};
        q.setParam(":code", stockCode);
        q.setParam(":notes", notes);
        q.execSQL();
    }
    qint64 trigger(const QString& stockCode) {
        db::DbQuery q(&site.conn(Role::HQ));
        q.SQL = QStringList{
            "INSERT INTO SvrTrig (Status, CO, Branch, TxTp, StockCode, LinkCode, CreateDate) "
            "VALUES ('0', '01', '002', 'STKMS', :code, '', '2026/12/15')"};
        q.setParam(":code", stockCode);
        q.execSQL();
        return site.scalar(Role::HQ, "SELECT MAX(RecID) FROM SvrTrig").toLongLong();
    }
    // Reads without a key, so it relies on the branch holding at most one item. The marker tells a
    // copy that did not arrive from one with empty notes.
    QString branchNotes() {
        const auto r = site.query(Role::Branch, "SELECT Notes FROM STKMaster");
        return r.rows.isEmpty() ? QString("<no row>")
                                : db::DbField({}, r.rows[0][0], false).asString();
    }
    QString returnMessage(qint64 id) {
        const auto r =
            site.query(Role::HQ, QString("SELECT ReturnMsg FROM SvrTrig WHERE RecID = %1").arg(id));
        return db::DbField({}, r.rows[0][0], false).asString();
    }
    TestSite site;
};

TEST_P(AwkwardText, ArrivesThroughACopyAndComesBackInAWrittenBackMessage) {
    const QString text = GetParam().text;
    hqItem("A1", text);
    const qint64 copied = trigger("A1");
    // A code head office does not hold comes back in the row's failure text.
    const QString code = SqlValues::cut(text, 30);
    // Only A1 was inserted at head office, so this code finds no item.
    const qint64 missing = trigger(code);
    site.runQueue();
    EXPECT_EQ(site.triggerStatus(copied), "9");
    EXPECT_EQ(branchNotes(), text);
    EXPECT_EQ(site.triggerStatus(missing), "2");
    EXPECT_EQ(
        returnMessage(missing),
        SqlValues::cut(
            "[stkms_GetSourceData] \"STKMS\" - Stock item data not found for code \"" + code + "\"",
            200));
}

// Counted in UTF-16 units, a cut at 30 falls after seven groups (28) and the next "ab", just
// before an emoji's surrogate pair.
QString longText() {
    QString s;
    for (int i = 0; i < 1000; ++i) s += QString::fromUtf8("ab\xF0\x9F\x8D\xB5");
    return s;  // 4,000 UTF-16 units, an emoji every four
}

// The control-character literal is split after \x01 because a hex escape swallows the hex digits
// that follow, here the c. The NUL is added as a QChar because a C string would end there.
INSTANTIATE_TEST_SUITE_P(
    Cases, AwkwardText,
    ::testing::Values(Awkward{"ByteOrderMark", QString::fromUtf8("\xEF\xBB\xBFTea")},
                      Awkward{"Emoji", QString::fromUtf8("Tea \xF0\x9F\x8D\xB5 time")},
                      Awkward{"CombiningMark", QString::fromUtf8("Cafe\xCC\x81")},
                      Awkward{"ControlCharacters", QString("a\tb\x01"
                                                           "c\r\nd")},
                      Awkward{"Quotes", QString("O'Brien \"x\" ''")},
                      Awkward{"CommentDashes", QString("a -- b /* c")},
                      Awkward{"Semicolon", QString("a'; DROP TABLE STKMaster; --")},
                      Awkward{"Nul", QString("a") + QChar(0) + QString("b")},
                      Awkward{"FourThousandCharacters", longText()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
