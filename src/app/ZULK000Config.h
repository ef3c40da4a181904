#pragma once

#include <QString>
#include <optional>

// The server's configuration: the local configuration file, the program version and its record
// in the common database, the service settings, and the branch's name and share branches.
namespace ZULK000Config {

// Under the program-files folder.
inline constexpr const char* kConfigSubFolder = "Common Files/Microsoft Shared/VORero16";
inline constexpr const char* kConfigFileName = "VORero16.cnf";
// [Common] key naming the marker of the hosted SQL service (empty: never encrypt by name).
inline constexpr const char* kHostedServiceMarkerKey = "HostedServiceMarker";
// [Server] keys: how many trigger rows share one branch transaction, and for how many
// milliseconds at most (tills writing to the branch wait that long). Missing: the defaults.
inline constexpr const char* kServerSection = "Server";
inline constexpr const char* kGroupRowsKey = "GroupRows";
// Days the branch keeps its record of applied trigger rows.
inline constexpr const char* kAppliedDaysKey = "AppliedDays";
inline constexpr const char* kGroupMillisKey = "GroupMillis";

// Finds and reads VORero16.cnf; false (nothing read) when a folder or the file is missing, or
// the file is a folder or no plain file, cannot be read, is not text or is empty. A [Server]
// value that is not a whole number, or is below its range, keeps its default, one above its
// range is capped, and the log says so, naming the key and the file.
bool sg_ReadLocalConfig();
// Why the file that the last sg_ReadLocalConfig found cannot serve, naming it: it is a folder or
// no plain file, cannot be read, is not text, is empty, or lacks what the connections need
// ("[Common] Host missing", "[Common] DBName blank", "[Till] Connector missing"). Empty when it
// serves or was not found.
QString sg_LocalConfigRefusal();

// An error that ends start-up or an event's work: shown (the window's log keeps it too), and
// collected, so that the run's LOGS/ file holds it.
void sg_ShowCollected(const QString& message);

// The program's version text "major.MM.release"; "0.0.0" (after an error box) without one.
QString sg_GetProgramVersion();

// Compares sProgramVersion with the version recorded in vcVersions for this program and
// records a newer one. False when the table cannot be read or on a mismatch; a mismatch also
// ends the application.
bool sg_CheckVersion();

// True when start-up may go on: equal versions, or a newer program whose version was recorded.
bool sg_CompareVersions(const QString& ProgramVersion, const QString& SystemVersion,
                        const QString& PgmName);

// Orders two version texts part by part as numbers (major, minor, release; a missing part is 0):
// -1, 0 or 1; empty when either text is not digits separated by single dots.
std::optional<int> sg_VersionOrder(const QString& a, const QString& b);

// The service row, the branch and head-office settings rows and their VPN databases. False when
// start-up must stop (the message was shown), also for working hours (StartTime, EndTime) not
// in the form "HH:mm:ss". sMainRecID and sSvrAuto are the window's fields.
bool GetServiceSettings(int& sMainRecID, QString& sSvrAuto);

// Branch name, online flag and the stock, debtor and creditor share branches from the branch
// database; a read error is shown as a warning and gives false.
bool sg_GetBranchInfo();

}  // namespace ZULK000Config
