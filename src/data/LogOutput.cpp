#include "data/LogOutput.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "data/TriggerContract.h"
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

// A trigger row's lines run from its "Processing : n/m - [code]" line to the next row's, or to
// the dispatch's "n Records Processed..." line.
bool rowStart(const QString& text) {
    static const QString head = QStringLiteral("Processing : ");
    if (!text.startsWith(head)) return false;
    qsizetype i = head.size();
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < text.size() && text[i].isDigit()) ++i;
        return i > from;
    };
    if (!digits() || i >= text.size() || text[i] != u'/') return false;
    ++i;
    return digits() && QStringView(text).mid(i).startsWith(u" - [");
}
bool rowsEnd(const QString& text) {
    static const QString tail = QStringLiteral(" Records Processed...");
    if (!text.endsWith(tail) || text.size() == tail.size()) return false;
    for (qsizetype i = 0; i < text.size() - tail.size(); ++i)
        if (!text[i].isDigit()) return false;
    return true;
}

// "14:02:10-14:04:37": the span of a run of repeats; with the dates when it does not lie within
// the day it is printed on.
QString span(const QDateTime& first, const QDateTime& last, const QDateTime& now) {
    const bool today = first.date() == now.date() && last.date() == now.date();
    const QString form = today ? QStringLiteral("HH:mm:ss") : QStringLiteral("MM/dd HH:mm:ss");
    return first.toString(form) + u'-' + last.toString(form);
}

// What standard output said already: each line with the times it came in its run of repeats. A
// run lasts while its line comes tick after tick; the first tick without it ends the run, and a
// run that held back repeats prints then, once, with their count and span.
//
// A trigger row's own lines print whatever another row said before them, and are held back only
// when the same row said them in the tick before (a row read again: its outcome refused, already
// applied, the branch locked). Lines outside the rows are held back within their tick too.
class Repeats {
  public:
    void line(const QString& head, const QString& text) {
        if (text.trimmed().isEmpty()) return;
        const QDateTime now = host::now();
        std::lock_guard lock(m_mutex);
        if (rowStart(text)) {
            m_inRow = true;
            m_row = SysVoz::triggerRow().sTrigRecID;
        } else if (rowsEnd(text)) {
            m_inRow = false;
        }
        const Key key{m_inRow, m_inRow ? m_row : 0, text};
        ++m_said;
        if (const auto it = m_runs.find(key); it != m_runs.end()) {
            ++it->count;
            it->seen = true;
            it->last = now;
            it->lastSaid = m_said;
            if (!key.inRow || it->earlier) {
                it->heldBack = true;
                return;
            }
            writer().append(ui::headlessLines(head, text).toLocal8Bit());
            return;
        }
        writer().append(ui::headlessLines(head, text).toLocal8Bit());
        // A tick of ever new lines (a long queue) must not make the memory grow without end.
        if (m_runs.size() >= kMaxTexts) return;
        m_runs.insert(key, Run{now, now, m_said});
        m_order.append(key);
    }
    void endOfTick() {
        std::lock_guard lock(m_mutex);
        m_inRow = false;
        QList<Key> kept;
        std::vector<Ended> ended;
        for (const Key& key : std::as_const(m_order)) {
            const auto it = m_runs.find(key);
            if (it->seen) {
                it->seen = false;
                it->earlier = true;
                kept.append(key);
                continue;
            }
            if (it->heldBack) ended.push_back({key.text, *it});
            m_runs.erase(it);
        }
        m_order = kept;
        writeCounts(ended);
    }
    void finish() {
        std::lock_guard lock(m_mutex);
        std::vector<Ended> ended;
        for (const Key& key : std::as_const(m_order))
            if (const Run& run = m_runs[key]; run.heldBack) ended.push_back({key.text, run});
        m_runs.clear();
        m_order.clear();
        m_inRow = false;
        writeCounts(ended);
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
    // A line and the trigger row it belongs to, if any.
    struct Key {
        bool inRow = false;
        qint64 row = 0;
        QString text;
        bool operator==(const Key& o) const {
            return inRow == o.inRow && row == o.row && text == o.text;
        }
        friend size_t qHash(const Key& k, size_t seed = 0) {
            return qHashMulti(seed, k.inRow, k.row, k.text);
        }
    };
    struct Run {
        QDateTime first, last;  // when it came first and last
        qint64 lastSaid = 0;    // the line's place among all lines said, at its last coming
        int count = 1;
        bool seen = true;       // came in the tick that runs now
        bool earlier = false;   // came in the tick before too
        bool heldBack = false;  // came at least once without being printed
    };
    struct Ended {
        QString text;
        Run run;
    };
    static constexpr qsizetype kMaxTexts = 10000;

    // The count lines of runs that ended, in the order their last repeats came.
    static void writeCounts(std::vector<Ended>& ended) {
        if (ended.empty()) return;
        std::stable_sort(ended.begin(), ended.end(), [](const Ended& a, const Ended& b) {
            return a.run.lastSaid < b.run.lastSaid;
        });
        const QDateTime now = host::now();
        const QString head = prefix(now);
        QString counts;
        for (const Ended& e : ended)
            counts += ui::headlessLines(
                head, e.text + QStringLiteral(" (repeated %1 times, ").arg(e.run.count) +
                          span(e.run.first, e.run.last, now) + u')');
        writer().append(counts.toLocal8Bit());
    }

    std::mutex m_mutex;
    QHash<Key, Run> m_runs;
    QList<Key> m_order;  // the keys of m_runs in the order they first came
    qint64 m_said = 0;   // lines said so far
    bool m_inRow = false;
    qint64 m_row = 0;  // the RecID of the row whose lines come now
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
