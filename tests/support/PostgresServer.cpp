#include "support/PostgresServer.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QVersionNumber>
#include <vector>

#include "platform/db/OdbcSupport.h"

namespace testsupport {
namespace {

// The newest installed server's programs (Debian keeps them per major version).
QString binFolder() {
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QString best;
    QVersionNumber bestVersion;
    for (const QString& v : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber n = QVersionNumber::fromString(v);
        if (QFile::exists(root.filePath(v + QLatin1String("/bin/postgres"))) &&
            (best.isEmpty() || n > bestVersion)) {
            best = root.filePath(v + QLatin1String("/bin"));
            bestVersion = n;
        }
    }
    return best;
}

struct Account {
    bool change = false;  // root: the server refuses to run as root
    uid_t uid = 0;
    gid_t gid = 0;
};

Account account() {
    Account a;
    if (::geteuid() != 0) return a;
    const passwd* pw = ::getpwnam("nobody");
    if (!pw) return a;
    a.change = true;
    a.uid = pw->pw_uid;
    a.gid = pw->pw_gid;
    return a;
}

// Starts a program as the account, its output into the log file; it gets SIGQUIT (the
// server's immediate stop) should this process die first.
pid_t spawn(const Account& acc, const QStringList& args, const QString& log) {
    std::vector<QByteArray> bytes;
    for (const QString& a : args) bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray logPath = log.toLocal8Bit();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The child: only async-signal-safe calls from here on.
    const int fd = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    if (acc.change &&
        (::setgroups(0, nullptr) != 0 || ::setgid(acc.gid) != 0 || ::setuid(acc.uid) != 0))
        ::_exit(126);
    ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
    if (::getppid() != parent) ::_exit(125);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

}  // namespace

QString PostgresServer::driverLibrary() {
    return QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so");
}

db::ConnectSettings PostgresServer::settings() const {
    db::ConnectSettings s;
    s.server = socketFolder();
    s.database = QStringLiteral("postgres");
    s.user = QStringLiteral("branch");
    s.loginTimeoutSeconds = 5;
    return s;
}

qint64 PostgresServer::logMark() const {
    return QFileInfo(QDir(m_dir.path()).filePath(QStringLiteral("server.log"))).size();
}

QStringList PostgresServer::statementsSince(qint64 mark, const QString& user) const {
    QFile f(QDir(m_dir.path()).filePath(QStringLiteral("server.log")));
    if (!f.open(QIODevice::ReadOnly) || !f.seek(mark)) return {};
    // "user|pid|LOG:  statement: text"; a text with line breaks goes on in lines of its own.
    static const QRegularExpression head(QStringLiteral("^([^|\\n]*)\\|(\\d+)\\|(.*)$"));
    static const QRegularExpression ran(
        QStringLiteral("^LOG:  (?:statement|execute [^:]*): (.*)$"));
    QStringList out;
    bool inStatement = false;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const auto h = head.match(line);
        if (!h.hasMatch()) {
            // The server indents the further lines of a statement with a tab.
            if (inStatement && line.startsWith(u'\t')) out.last() += u'\n' + line.mid(1);
            continue;
        }
        inStatement = false;
        if (h.captured(1) != user) continue;
        const auto r = ran.match(h.captured(3));
        if (!r.hasMatch()) continue;
        out << r.captured(1);
        inStatement = true;
    }
    return out;
}

bool PostgresServer::fail(const QString& why) {
    m_error = why;
    const QString tail = logTail();
    if (!tail.isEmpty()) m_error += QLatin1String("\n--- server log ---\n") + tail;
    stop();
    return false;
}

QString PostgresServer::logTail() const {
    QFile f(QDir(m_dir.path()).filePath(QStringLiteral("server.log")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    return QString::fromLocal8Bit(all.right(2000));
}

bool PostgresServer::start() {
    if (running()) return true;
    if (!m_dir.isValid()) return fail(QStringLiteral("no temporary folder"));
    const QString bin = binFolder();
    if (bin.isEmpty())
        return fail(
            QStringLiteral("PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/"
                           "postgres); scripts/setup installs it"));
    if (!QFile::exists(driverLibrary()))
        return fail(QStringLiteral("the PostgreSQL ODBC driver %1 is not installed; "
                                   "scripts/setup installs it")
                        .arg(driverLibrary()));
    const Account acc = account();
    const QDir dir(m_dir.path());
    if (acc.change && ::chown(QFile::encodeName(dir.path()).constData(), acc.uid, acc.gid) != 0)
        return fail(QStringLiteral("cannot hand %1 to the server's account").arg(dir.path()));
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString log = dir.filePath(QStringLiteral("server.log"));

    const pid_t init = spawn(
        acc,
        {bin + QLatin1String("/initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"),
         QStringLiteral("branch"), QStringLiteral("--auth=trust"), QStringLiteral("--no-sync"),
         QStringLiteral("--no-locale"), QStringLiteral("-E"), QStringLiteral("UTF8")},
        log);
    int status = 0;
    if (init < 0 || ::waitpid(init, &status, 0) != init || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return fail(QStringLiteral("initdb failed"));

    // Only the clerk gives a password; everyone else is trusted on the socket.
    QFile hba(QDir(data).filePath(QStringLiteral("pg_hba.conf")));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        hba.write("local all clerk scram-sha-256\nlocal all all trust\n") < 0)
        return fail(QStringLiteral("cannot write pg_hba.conf"));
    hba.close();

    m_pid =
        spawn(acc,
              {bin + QLatin1String("/postgres"), QStringLiteral("-D"), data, QStringLiteral("-k"),
               dir.path(), QStringLiteral("-c"), QStringLiteral("listen_addresses="),
               QStringLiteral("-c"), QStringLiteral("fsync=off"), QStringLiteral("-c"),
               QStringLiteral("full_page_writes=off"), QStringLiteral("-c"),
               QStringLiteral("max_connections=30"), QStringLiteral("-c"),
               QStringLiteral("log_statement=all"), QStringLiteral("-c"),
               QStringLiteral("log_line_prefix=%u|%p|")},
              log);
    if (m_pid < 0) return fail(QStringLiteral("cannot start postgres"));

    // The server writes "ready" into postmaster.pid once it takes connections.
    const QString pidFile = QDir(data).filePath(QStringLiteral("postmaster.pid"));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return fail(QStringLiteral("postgres stopped while starting"));
        }
        QFile f(pidFile);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains("\nready")) return true;
        QThread::msleep(20);
    }
    return fail(QStringLiteral("postgres did not get ready within 30 s"));
}

void PostgresServer::stop() {
    if (m_pid <= 0) return;
    // Immediate stop: the server ends its sessions and waits for them before it exits.
    ::kill(m_pid, SIGQUIT);
    int status = 0;
    QElapsedTimer waited;
    waited.start();
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (waited.elapsed() > 10000) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        QThread::msleep(10);
    }
    m_pid = -1;
}

PostgresServer& sharedPostgresServer() {
    static PostgresServer server;
    [[maybe_unused]] static const bool started = [] {
        qputenv(db::kOdbcDriverVariable, PostgresServer::driverLibrary().toUtf8());
        return server.start();
    }();
    return server;
}

}  // namespace testsupport
