#include "platform/ui/Reporter.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cstdio>

namespace ui {
namespace {
HeadlessReporter g_headless;
MessageReporter* g_current = nullptr;
LogSink g_logSink = nullptr;
}  // namespace

void setLogSink(LogSink sink) { g_logSink = sink; }

QString headlessLines(const QString& head, const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList parts = text.split(breaks, Qt::SkipEmptyParts);
    if (parts.isEmpty()) parts << QString();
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

void processMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void HeadlessReporter::show(BoxKind kind, const QString& text) {
    const char* tag = kind == BoxKind::Error     ? "Error"
                      : kind == BoxKind::Warning ? "Warning"
                                                 : "Information";
    std::fputs(headlessLines(QString::fromLatin1(tag) + QStringLiteral(": "), text)
                   .toLocal8Bit()
                   .constData(),
               stderr);
    std::fflush(stderr);
    if (g_logSink) g_logSink(text);
}

}  // namespace ui
