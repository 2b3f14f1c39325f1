#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The outside text recognition engine (tesseract). It reads a picture and
// writes what it recognised, as UTF-8, to the result base followed by ".txt";
// the program meets it only through these two files.

constexpr int kRecognitionTimeoutMs = 30000;

// A page of text is a few kilobytes; a result file past this is refused
// rather than loaded.
constexpr qint64 kMaxRecognitionResultBytes = 4 * 1024 * 1024;
// What the engine prints is kept for the log and the notice only; older
// output beyond this is dropped as it arrives.
constexpr qint64 kMaxEngineOutputBytes = 64 * 1024;

// ocrbin/tesseract in the program folder when it is there, else tesseract
// from PATH; empty when there is neither.
QString findRecognitionEngine(const QString& programFolder);

// Each path is one argument, whatever blanks it holds.
QStringList recognitionArguments(const QString& picture, const QString& resultBase);

// The text of a result file: its bytes up to the first zero byte, as UTF-8.
QString recognitionText(const QByteArray& fileContent);

struct RecognitionRequest
{
    QString engine;
    QString picture;
    QString resultBase;
    int timeoutMs = kRecognitionTimeoutMs;
};

struct RecognitionResult
{
    // Empty when the engine wrote nothing within the time.
    QString text;
    // Set when the engine could not be run, failed without a result or wrote
    // more than a page of text can be; fit to show to the user.
    QString error;
};

// Deletes the stale result file, starts the engine and waits until it has
// ended or the time is up. The wait ends as soon as the engine does, whatever
// it left: its text; no text and no error when it wrote an empty file and
// succeeded; an error when it ended without a result file, or crashed or
// failed without text. The wait runs an event loop that drops user input, so
// windows keep painting but no button can start a second run. An engine
// still running at the end is stopped, and what it wrote by then is the
// result.
RecognitionResult recognizeText(const RecognitionRequest& request);
