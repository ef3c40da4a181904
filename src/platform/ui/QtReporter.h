#pragma once

#include <QHash>
#include <QPointer>

#include "platform/ui/Reporter.h"

class QMessageBox;

namespace ui {

// Message boxes on a display: one OK button, the application's title.
class QtBoxReporter : public MessageReporter {
  public:
    void show(BoxKind kind, const QString& text) override;
    // A text already shown in a box that is still open updates that box with the count of
    // its repeats instead of opening one more.
    void post(BoxKind kind, const QString& text) override;

  private:
    struct Posted {
        QPointer<QMessageBox> box;
        int count = 0;
    };
    QHash<QString, Posted> m_posted;
};

}  // namespace ui
