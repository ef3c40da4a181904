#include "platform/ui/QtReporter.h"

#include <QApplication>
#include <QMessageBox>

namespace ui {

void QtBoxReporter::show(BoxKind kind, const QString& text) {
    const QMessageBox::Icon icon = kind == BoxKind::Error     ? QMessageBox::Critical
                                   : kind == BoxKind::Warning ? QMessageBox::Warning
                                                              : QMessageBox::Information;
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

}  // namespace ui
