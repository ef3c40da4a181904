#pragma once

#include <QString>
#include <cstdio>
#include <functional>

namespace ui {

// Every message box of the server goes through one reporter. With a display it shows boxes;
// headless it writes to standard error and the log and never blocks; tests record.
enum class BoxKind { Information, Warning, Error };

class MessageReporter {
  public:
    virtual ~MessageReporter() = default;
    virtual void show(BoxKind kind, const QString& text) = 0;
    // A box that must not hold up the caller (errors of an unattended tick).
    virtual void post(BoxKind kind, const QString& text) { show(kind, text); }
    // The work whose errors were posted runs again without one (a tick that worked).
    virtual void settled() {}
};

MessageReporter& reporter();
// Installs a reporter (nullptr restores the headless one). The caller keeps ownership.
void setReporter(MessageReporter* r);

void showMessage(const QString& text);  // information box
void showWarning(const QString& text);
void showError(const QString& text);
void postError(const QString& text);  // does not block
void postSettled();                   // the posted errors are over

// The text as lines for a console: head before the first line, its width of blanks before each
// further one, every line ended by a newline; control characters written visibly.
QString headlessLines(const QString& head, const QString& text);
// The text with every control character but the line breaks (C0, DEL, C1) written as \xNN, so
// that head office's characters never make a line of a journal or a file binary.
QString visibleControls(const QString& text);

// Where the headless reporter logs what it shows; the server's log installs itself here.
using LogSink = void (*)(const QString& text);
void setLogSink(LogSink sink);
// Writes what the log gathered, so that a message on standard error follows the lines before it.
using LogFlush = void (*)();
void setLogFlush(LogFlush flush);

// Lets the event loop serve pending events once (repaints, button clicks inside a long tick).
void processMessages();

// Writes to standard error, the log and nothing else; used without a display.
class HeadlessReporter : public MessageReporter {
  public:
    explicit HeadlessReporter(FILE* out = stderr) : m_out(out) {}
    void show(BoxKind kind, const QString& text) override;
    // An error posted again and again (a tick failing at every interval) prints once; when
    // another comes or the work settles, it prints once more with its count, as the collected
    // errors keep it: "<text> (repeated 30 times)".
    void post(BoxKind kind, const QString& text) override;
    void settled() override;

  private:
    void endRepeats();

    FILE* m_out;
    QString m_posted;
    BoxKind m_postedKind = BoxKind::Error;
    int m_repeats = 0;  // times m_posted came in a row
};

}  // namespace ui
