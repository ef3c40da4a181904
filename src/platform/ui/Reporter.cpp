#include "platform/ui/Reporter.h"

#include <QCoreApplication>
#include <cstdio>

#include "data/SysVoz.h"

namespace ui {
namespace {
HeadlessReporter g_headless;
MessageReporter* g_current = nullptr;
}  // namespace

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
    const char* tag = kind == BoxKind::Error ? "Error" : kind == BoxKind::Warning ? "Warning" : "Information";
    std::fputs(SysVoz::sg_HeadlessLines(QString::fromLatin1(tag) + QStringLiteral(": "), text).toLocal8Bit().constData(),
               stderr);
    std::fflush(stderr);
    SysVoz::sg_WriteLog(text);
}

}  // namespace ui
