#include "data/LogOutput.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/host/Clock.h"
#include "platform/ui/Reporter.h"

namespace LogOutput {
namespace {

// A writer of its own writes the gathered lines at the latest kLatestMs after they came, also
// while a long handler keeps the event loop busy.
class Writer {
  public:
    ~Writer() { stop(); }

    void start(FILE* out) {
        stop();
        std::lock_guard lock(m_mutex);
        m_out = out;
        m_stopping = false;
        m_thread = std::thread([this] { run(); });
    }
    void stop() {
        {
            std::lock_guard lock(m_mutex);
            if (!m_thread.joinable()) return;
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
        std::lock_guard lock(m_mutex);
        writeLocked();
        m_out = nullptr;
    }
    bool active() {
        std::lock_guard lock(m_mutex);
        return m_out != nullptr;
    }
    void append(const QByteArray& bytes) {
        std::lock_guard lock(m_mutex);
        if (!m_out || bytes.isEmpty()) return;
        const bool first = m_pending.isEmpty();
        m_pending += bytes;
        if (first) m_wake.notify_one();
    }
    void flush() {
        std::lock_guard lock(m_mutex);
        writeLocked();
    }

  private:
    void run() {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            m_wake.wait(lock, [this] { return m_stopping || !m_pending.isEmpty(); });
            if (m_stopping) break;
            // Lines that come meanwhile join this batch.
            m_wake.wait_for(lock, std::chrono::milliseconds(kLatestMs),
                            [this] { return m_stopping; });
            writeLocked();
        }
    }
    void writeLocked() {
        if (!m_out || m_pending.isEmpty()) return;
        std::fwrite(m_pending.constData(), 1, size_t(m_pending.size()), m_out);
        std::fflush(m_out);
        m_pending.clear();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    FILE* m_out = nullptr;
    QByteArray m_pending;
    bool m_stopping = false;
};

Writer& writer() {
    static Writer w;
    return w;
}

// What standard output said already: each text with the times it came in its run of repeats.
// A text stays while it comes tick after tick; a tick without it ends its run.
class Repeats {
  public:
    void line(const QString& head, const QString& text) {
        if (text.trimmed().isEmpty()) return;
        std::lock_guard lock(m_mutex);
        if (const auto it = m_runs.find(text); it != m_runs.end()) {
            ++it->count;
            it->seen = true;
            return;
        }
        writer().append(ui::headlessLines(head, text).toLocal8Bit());
        // A tick of ever new lines (a long queue) must not make the memory grow without end.
        if (m_runs.size() >= kMaxTexts) return;
        m_runs.insert(text, Run{});
        m_order.append(text);
    }
    void endOfTick() {
        std::lock_guard lock(m_mutex);
        QStringList kept;
        QString counts;
        for (const QString& text : std::as_const(m_order)) {
            const auto it = m_runs.find(text);
            if (it->seen) {
                it->seen = false;
                kept.append(text);
                continue;
            }
            counts += countLine(text, it->count);
            m_runs.erase(it);
        }
        m_order = kept;
        writer().append(counts.toLocal8Bit());
    }
    void finish() {
        std::lock_guard lock(m_mutex);
        QString counts;
        for (const QString& text : std::as_const(m_order))
            counts += countLine(text, m_runs[text].count);
        m_runs.clear();
        m_order.clear();
        writer().append(counts.toLocal8Bit());
    }
    void idleTick() {
        std::lock_guard lock(m_mutex);
        const QDateTime now = host::now();
        if (m_idleTicks++ == 0) m_idleSince = now;
        if (m_idleSince.secsTo(now) < kIdleNoteSecs) return;
        m_idleSince = now;
        writer().append(
            (prefix(now) + QStringLiteral("idle, %1 ticks, queue empty\n").arg(m_idleTicks))
                .toLocal8Bit());
    }
    void busyTick() {
        std::lock_guard lock(m_mutex);
        m_idleTicks = 0;
    }

  private:
    struct Run {
        int count = 1;
        bool seen = true;  // came in the tick that runs now
    };
    static constexpr qsizetype kMaxTexts = 10000;

    static QString countLine(const QString& text, int count) {
        if (count < 2) return {};
        return ui::headlessLines(prefix(host::now()), text + QStringLiteral(" (repeated ") +
                                                          QString::number(count) +
                                                          QStringLiteral(" times)"));
    }

    std::mutex m_mutex;
    QHash<QString, Run> m_runs;
    QStringList m_order;  // the texts of m_runs in the order they first came
    qint64 m_idleTicks = 0;
    QDateTime m_idleSince;  // the idle spell's start, or its last note
};

Repeats& repeats() {
    static Repeats r;
    return r;
}

}  // namespace

void setStream(FILE* out) {
    if (out) {
        // A new run counts its own idle spell, not one left by an earlier run.
        repeats().busyTick();
        writer().start(out);
    } else {
        repeats().finish();
        writer().stop();
    }
}
bool active() { return writer().active(); }
void append(const QString& lines) { writer().append(lines.toLocal8Bit()); }
void flush() { writer().flush(); }

QString prefix(const QDateTime& at) {
    // Written by hand, as QDateTime::toString writes it: every log line has one.
    const QDate d = at.date();
    const QTime t = at.time();
    if (!d.isValid() || !t.isValid())
        return QStringLiteral("[") + at.toString(QStringLiteral("MM/dd")) + QStringLiteral("-") +
               at.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ");
    QString out(17, Qt::Uninitialized);
    QChar* p = out.data();
    const auto two = [&p](int v) {
        *p++ = QChar(char16_t(u'0' + v / 10));
        *p++ = QChar(char16_t(u'0' + v % 10));
    };
    *p++ = u'[';
    two(d.month());
    *p++ = u'/';
    two(d.day());
    *p++ = u'-';
    two(t.hour());
    *p++ = u':';
    two(t.minute());
    *p++ = u':';
    two(t.second());
    *p++ = u']';
    *p++ = u' ';
    return out;
}

void line(const QString& head, const QString& text) { repeats().line(head, text); }
void endOfTick() { repeats().endOfTick(); }
void idleTick() { repeats().idleTick(); }
void busyTick() { repeats().busyTick(); }

}  // namespace LogOutput
