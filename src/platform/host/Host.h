#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Facts about the machine and the program file that the server stamps on its writes and uses to
// find its configuration.
namespace host {

// Hardware addresses of the network interfaces that are up, running, not loopback and have a
// non-zero address, in the order the system lists them.
QList<QByteArray> adapterHardwareAddresses();
// Six bytes as upper-case hex pairs joined by "-"; empty for anything but six bytes.
QString formatMacAddress(const QByteArray& address);

QString machineName();  // the host name, at most 128 characters

// "major.MM.release" (minor as two digits).
QString formatVersion(int major, int minor, int release);
// The version the program was built with; false when the build carries none.
bool programVersion(QString& version);

QString programFilePath();  // the running executable
QString programFolder();    // its folder, with a trailing "/"

// PROGRAMFILES (default /opt); a sibling with " (x86)" appended wins when it exists.
QString programFilesFolder();

// Number and date formats of this process only: "." as decimal separator, C formats. The
// program writes its own dates; nothing machine-wide is changed.
void setProcessFormats();

}  // namespace host
