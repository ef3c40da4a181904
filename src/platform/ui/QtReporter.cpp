/*
 * Shows messages as Qt boxes in two ways: show() runs a nested event loop until the box is closed,
 * while post() opens a box and returns. Posted boxes are remembered by their text, so a repeat can
 * find its open box.
 */
#include "platform/ui/QtReporter.h"

#include <QApplication>
#include <QMessageBox>

namespace ui {

namespace {
QMessageBox::Icon iconOf(BoxKind kind) {
    return kind == BoxKind::Error     ? QMessageBox::Critical
           : kind == BoxKind::Warning ? QMessageBox::Warning
                                      : QMessageBox::Information;
}
}  // namespace

void QtBoxReporter::show(BoxKind kind, const QString& text) {
    QMessageBox box(iconOf(kind), QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void QtBoxReporter::post(BoxKind kind, const QString& text) {
    // A new text gets an empty entry here. The QPointer turns null once its box is deleted, so a
    // text posted again after closing opens a new box and counts from 1.
    Posted& p = m_posted[text];
    if (p.box) {
        ++p.count;
        p.box->setText(text + QStringLiteral("\n\n(repeated %1 times)").arg(p.count));
        return;
    }
    p.count = 1;
    // Non-modal: polling goes on while the box waits for the operator.
    auto* box = new QMessageBox(iconOf(kind), QCoreApplication::applicationName(), text,
                                QMessageBox::Ok, QApplication::activeWindow());
    // Closing deletes the box, which both frees it and clears the pointer that post() tests.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    p.box = box;
}

}  // namespace ui
