#pragma once

#include <QString>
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
};

MessageReporter& reporter();
// Installs a reporter (nullptr restores the headless one). The caller keeps ownership.
void setReporter(MessageReporter* r);

void showMessage(const QString& text);  // information box
void showWarning(const QString& text);
void showError(const QString& text);
void postError(const QString& text);  // does not block

// The text as lines for a console: head before the first line, its width of blanks before each
// further one, every line ended by a newline.
QString headlessLines(const QString& head, const QString& text);

// Where the headless reporter logs what it shows; the server's log installs itself here.
using LogSink = void (*)(const QString& text);
void setLogSink(LogSink sink);

// Lets the event loop serve pending events once (repaints, button clicks inside a long tick).
void processMessages();

// Writes to standard error, the log and nothing else; used without a display.
class HeadlessReporter : public MessageReporter {
  public:
    void show(BoxKind kind, const QString& text) override;
};

}  // namespace ui
