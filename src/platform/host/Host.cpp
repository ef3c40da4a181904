/*
 * Asks Qt and the environment for facts about the machine and the executable and turns them into
 * plain bytes and strings. Nothing is cached, so each call reads the system again. The folder
 * functions differ in their ending: programFolder() ends in "/", while programFilesFolder() drops
 * trailing slashes unless the path is "/" alone.
 */
#include "platform/host/Host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkInterface>
#include <QSysInfo>
#include <clocale>

namespace host {

QList<QByteArray> adapterHardwareAddresses() {
    QList<QByteArray> out;
    for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces()) {
        const auto f = ni.flags();
        if (!f.testFlag(QNetworkInterface::IsUp) || !f.testFlag(QNetworkInterface::IsRunning) ||
            f.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        QString hex = ni.hardwareAddress();
        hex.remove(u':').remove(u'-');
        const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
        bool nonZero = false;
        // An empty address leaves the flag false too, so an interface without a hardware address
        // is dropped like an all-zero one.
        for (char b : bytes) nonZero = nonZero || b != 0;
        if (nonZero) out.append(bytes);
    }
    return out;
}

QString formatMacAddress(const QByteArray& address) {
    if (address.size() != 6) return {};
    QStringList pairs;
    // The cast through uchar matters where char is signed: byte 0xAB would otherwise widen to
    // FFFFFFAB and print eight digits instead of "AB".
    for (char b : address)
        pairs << QStringLiteral("%1").arg(uint(uchar(b)), 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(u'-');
}

QString machineName() { return QSysInfo::machineHostName().left(128); }

QString formatVersion(int major, int minor, int release) {
    // 3, 7, 12 gives "3.07.12"; the width is a minimum, so a minor of 100 keeps its three digits.
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor, 2, 10, QLatin1Char('0')).arg(release);
}

bool programVersion(QString& version) {
#if defined(BRANCH_VERSION_MAJOR) && defined(BRANCH_VERSION_MINOR) && defined(BRANCH_VERSION_PATCH)
    version = formatVersion(BRANCH_VERSION_MAJOR, BRANCH_VERSION_MINOR, BRANCH_VERSION_PATCH);
    return true;
#else
    (void)version;
    return false;
#endif
}

QString programFilePath() {
    // applicationFilePath() needs the application object; before one exists, Linux's link to the
    // running executable is resolved instead.
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString programFolder() {
    QString folder = QFileInfo(programFilePath()).absolutePath();
    // The root folder already ends in "/", so a slash is added only where it is missing.
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

QString programFilesFolder() {
    QString base = qEnvironmentVariable("PROGRAMFILES");
    if (base.isEmpty()) base = QStringLiteral("/opt");
    while (base.size() > 1 && base.endsWith(u'/')) base.chop(1);
    const QString x86 = base + QStringLiteral(" (x86)");
    if (QFileInfo(x86).isDir()) return x86;
    return base;
}

void setProcessFormats() {
    // Qt's application object takes the user's locale; generated SQL needs "." and C formats.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    // Reaches QLocale objects default-constructed from now on; those that exist already keep their
    // locale.
    QLocale::setDefault(QLocale::c());
}

}  // namespace host
