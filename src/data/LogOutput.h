#pragma once

#include <QString>
#include <cstdio>

// The log's lines on a console (a headless server's standard output): gathered and written in
// batches, at the latest 100 ms after a line came and at every flush, so that a busy tick does
// not pay a write call per line.
namespace LogOutput {

// Where the lines go; nullptr: nowhere (what is gathered is written first).
void setStream(FILE* out);
bool active();
// Lines as they are to be printed, each ended by a newline.
void append(const QString& lines);
// Writes what is gathered now.
void flush();

inline constexpr int kLatestMs = 100;

}  // namespace LogOutput
