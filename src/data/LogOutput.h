#pragma once

#include <QDateTime>
#include <QString>
#include <cstdio>

// The log's lines on a console (a headless server's standard output): gathered and written in
// batches, at the latest 100 ms after a line came and at every flush, so that a busy tick does
// not pay a write call per line.
namespace LogOutput {

// Where the lines go; nullptr: nowhere (the counts of repeated lines and what is gathered are
// written first).
void setStream(FILE* out);
bool active();
// Lines as they are to be printed, each ended by a newline.
void append(const QString& lines);
// Writes what is gathered now.
void flush();

inline constexpr int kLatestMs = 100;

// "[mm/dd-hh:mm:ss] ": the head of a log line written at that moment.
QString prefix(const QDateTime& at);

// One log line, said once: a blank one is left out. A trigger row's lines (from its
// "Processing : n/m - [code]" line on) always print, and are only counted when the same row
// said them in the tick before; any other line is only counted when its text came already in
// this tick or in the tick before. When a tick ends without it, or the output stops, a line
// that was counted prints once more with its count and the span of its repeats:
// "<text> (repeated 30 times, 14:02:10-14:03:08)", in the order the repeats ended.
void line(const QString& prefix, const QString& text);
// A tick ended: the lines that did not come in it end their run of repeats.
void endOfTick();

// A tick that found the queue empty. An idle server's ticks print nothing new, so every
// kIdleNoteSecs of them it says "idle, N ticks, queue empty" (N: idle ticks in a row so far).
void idleTick();
// A tick that did work, paused or failed: the idle ticks in a row start again from none.
void busyTick();

inline constexpr int kIdleNoteSecs = 300;

}  // namespace LogOutput
