#pragma once

#include "platform/ui/Reporter.h"

namespace ui {

// Message boxes on a display: one OK button, the application's title.
class QtBoxReporter : public MessageReporter {
public:
    void show(BoxKind kind, const QString& text) override;
    void post(BoxKind kind, const QString& text) override;
};

}  // namespace ui
