/*
 * Sends messages to the installed reporter, or to the headless one when none is installed. The
 * headless show() flushes the log, prints to its stream, then passes the text to the log sink. Its
 * post() prints the first of a run of equal messages at once and only counts the others; the count
 * is printed when a different post arrives or the work settles.
 */
#include "platform/ui/Reporter.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace ui {
namespace {
HeadlessReporter g_headless;
// Only the pointer is kept, so a reporter must be uninstalled before it is destroyed.
MessageReporter* g_current = nullptr;
LogSink g_logSink = nullptr;
LogFlush g_logFlush = nullptr;
}  // namespace

void setLogSink(LogSink sink) { g_logSink = sink; }
void setLogFlush(LogFlush flush) { g_logFlush = flush; }

QString visibleControls(const QString& text) {
    const auto control = [](QChar c) {
        const char16_t u = c.unicode();
        // A tab counts as a control character too and comes out as \x09.
        return (u < 0x20 && u != u'\r' && u != u'\n') || (u >= 0x7F && u <= 0x9F);
    };
    if (std::none_of(text.begin(), text.end(), control)) return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (!control(c)) {
            out += c;
            continue;
        }
        static const char hex[] = "0123456789ABCDEF";
        out += QStringLiteral("\\x");
        // Two hex digits are enough because the highest control character is 0x9F: 0x1B gives "1",
        // then "B".
        out += QLatin1Char(hex[c.unicode() >> 4]);
        out += QLatin1Char(hex[c.unicode() & 0xF]);
    }
    return out;
}

QString headlessLines(const QString& head, const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    // "\r\n" stands first so that the pair counts as one break; blank lines are dropped.
    QStringList parts = visibleControls(text).split(breaks, Qt::SkipEmptyParts);
    // An empty text, or one of line breaks only, still prints its head, and first() below needs an
    // element.
    if (parts.isEmpty()) parts << QString();
    // With the head "Error: " further lines start with seven blanks.
    const QString indent(head.size(), u' ');
    QString out = head + parts.first() + u'\n';
    for (qsizetype i = 1; i < parts.size(); ++i) out += indent + parts[i] + u'\n';
    return out;
}

MessageReporter& reporter() { return g_current ? *g_current : g_headless; }
void setReporter(MessageReporter* r) { g_current = r; }

void showMessage(const QString& text) { reporter().show(BoxKind::Information, text); }
void showWarning(const QString& text) { reporter().show(BoxKind::Warning, text); }
void showError(const QString& text) { reporter().show(BoxKind::Error, text); }
void postError(const QString& text) { reporter().post(BoxKind::Error, text); }
void postSettled() { reporter().settled(); }

void processMessages() {
    // Does nothing while no application object exists.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void HeadlessReporter::show(BoxKind kind, const QString& text) {
    const char* tag = kind == BoxKind::Error     ? "Error"
                      : kind == BoxKind::Warning ? "Warning"
                                                 : "Information";
    if (g_logFlush) g_logFlush();
    std::fputs(headlessLines(QString::fromLatin1(tag) + QStringLiteral(": "), text)
                   .toLocal8Bit()
                   .constData(),
               m_out);
    std::fflush(m_out);
    // The sink gets the text as it came, without the tag, the indents or the \xNN forms.
    if (g_logSink) g_logSink(text);
}

void HeadlessReporter::post(BoxKind kind, const QString& text) {
    // The count is tested first because an empty m_posted alone could not tell "nothing posted"
    // from an empty text. A show() in between does not end the run.
    if (m_repeats > 0 && text == m_posted && kind == m_postedKind) {
        ++m_repeats;
        return;
    }
    // The old run's count must be printed before the new text to keep the output in order.
    endRepeats();
    show(kind, text);
    m_posted = text;
    m_postedKind = kind;
    m_repeats = 1;
}

void HeadlessReporter::settled() { endRepeats(); }

void HeadlessReporter::endRepeats() {
    const int repeats = m_repeats;
    m_repeats = 0;
    // A run of one was already printed in full by post(); a run of three prints once there and
    // once here with its count.
    if (repeats > 1)
        show(m_postedKind, m_posted + QStringLiteral(" (repeated ") + QString::number(repeats) +
                               QStringLiteral(" times)"));
    m_posted.clear();
}

}  // namespace ui
