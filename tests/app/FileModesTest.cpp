#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <functional>

#include "data/DataUMod.h"
#include "data/SysVoz.h"
#include "data/SysVozBatch.h"
#include "data/UpdClass.h"
#include "support/TestSite.h"
#include "system/SysPosDailyStats.h"

using namespace SysVoz;
using testsupport::TestSite;

namespace {

// The file's permission bits; -1 when it is not there.
int modeOf(const QString& path) {
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

// The copies of a failed batch and of a note's last statement can hold customer names,
// addresses and amounts: only the server's own user reads them, also where an earlier run left
// the file readable by all.
TEST(FileModes, CopiesOfStatementsAreReadableByTheOwnerOnly) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(TestSite&)> write;
    };
    const Case cases[] = {
        {"failed batch", "SQLError.TXT",
         [](TestSite& s) {
             s.data.Connect_Branch_Vorelan();
             sg_AddSQL(QStringLiteral("INSERT INTO NoSuchTable (Name) VALUES ('Mrs Dlamini')"),
                       QStringLiteral("NEW"));
             EXPECT_FALSE(sg_ExecSQL(1));
         }},
        {"note's last statement", "SQL.TXT",
         [](TestSite& s) {
             s.data.Connect_Branch_Vorelan();
             UpdClass::TUpdater u(&s.data.Vorelan);
             EXPECT_FALSE(
                 u.upd_ExecuteSQL(QStringLiteral("INSERT INTO NoSuchTable (Name) VALUES ('x')")));
         }},
        {"failed statistics batch", "POSDSError.TXT",
         [](TestSite& s) {
             s.data.ConnectToPosDailyStats();
             SysPosDailyStats::posds_SQL = {
                 QStringLiteral("INSERT INTO NoSuchTable (Name) VALUES ('x')")};
             EXPECT_FALSE(SysPosDailyStats::posds_ExecSQL());
         }},
    };
    for (const Case& c : cases) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (earlier ? ", an earlier run's file" : ", new"));
            TestSite site;  // its folder is the working folder
            const QString path = QString::fromLatin1(c.file);
            if (earlier) {
                QFile old(path);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("an earlier batch");
                old.close();
                ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ReadGroup | QFile::ReadOther));
            }
            c.write(site);
            EXPECT_EQ(modeOf(path), 0600);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll().contains("NoSuchTable"));
        }
    }
}

}  // namespace
