#include "app/ShutdownSignals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

#include "platform/host/StopAsked.h"

namespace {
int g_fds[2] = {-1, -1};
bool g_early = false;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(int) {
    host::askStop();
    const char c = 1;
    const ssize_t n =
        ::write(g_fds[0], &c, 1);  // async-signal-safe; a full pipe loses nothing that matters
    (void)n;
}

bool install() {
    if (g_fds[0] >= 0) return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) return false;
    ::fcntl(g_fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(g_fds[1], F_SETFL, O_NONBLOCK);
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kSignals) {
        ::sigaction(s, &sa, nullptr);
        sigaddset(&set, s);
    }
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    return true;
}
}  // namespace

void ShutdownSignals::catchEarly() { g_early = install(); }

ShutdownSignals::ShutdownSignals(std::function<void()> onSignalFn, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignalFn)) {
    m_installedHere = g_fds[0] < 0;
    if (!install()) return;
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buf[64];
        while (::read(g_fds[1], buf, sizeof buf) > 0) {
        }
        if (m_onSignal) m_onSignal();
    });
}

ShutdownSignals::~ShutdownSignals() {
    delete m_notifier;
    m_notifier = nullptr;
    // Caught early, the signals stay caught until the process is gone: a late one is dropped.
    if (g_early || !m_installedHere) return;
    for (const int s : kSignals) ::signal(s, SIG_DFL);
    for (int& fd : g_fds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}
