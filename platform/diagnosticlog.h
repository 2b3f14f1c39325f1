#pragma once

#include <QString>
#include <cstdarg>

class QDateTime;

// Appends one line to the diagnostic log:
//   "YYYY-MM-DD hh:mm:ss   <message>  quelvovisual\r\n"
// The message bytes are written as given. The file is opened and closed for
// every line so that the log survives a crash; any failure drops the line
// silently, because the log must never disturb the program.
void WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same, into the file at path with the given local time; WriteLog uses it.
void writeLogTo(const QString& path, const QDateTime& localTime, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void vwriteLogTo(const QString& path, const QDateTime& localTime, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// DIVAZU_LOG_FILE when set, else $XDG_STATE_HOME/DivazuDarozuizer/divazudarozu.log.
QString diagnosticLogPath();
