#pragma once

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <cstdio>

namespace apptest {

// The widgets application the window tests need, offscreen; nullptr when the process already
// runs a non-widgets application (the test then skips).
inline QApplication* widgetsApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    if (QCoreApplication::instance()) return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "branch_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// What a stream got, read back from its file; the stream stays at its end for more output.
inline QString written(FILE* f) {
    std::fflush(f);
    const long size = std::ftell(f);
    std::rewind(f);
    QByteArray bytes(size, '\0');
    const size_t read = std::fread(bytes.data(), 1, size_t(size), f);
    bytes.resize(qsizetype(read));
    std::fseek(f, 0, SEEK_END);
    return QString::fromLocal8Bit(bytes);
}

}  // namespace apptest
