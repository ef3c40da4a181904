#include "data/LogOutput.h"

#include <QByteArray>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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
        if (!m_out) return;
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

}  // namespace

void setStream(FILE* out) {
    if (out)
        writer().start(out);
    else
        writer().stop();
}
bool active() { return writer().active(); }
void append(const QString& lines) { writer().append(lines.toLocal8Bit()); }
void flush() { writer().flush(); }

}  // namespace LogOutput
