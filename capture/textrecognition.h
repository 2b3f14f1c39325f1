#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The outside text recognition engine (tesseract). It reads a picture and
// writes what it recognised, as UTF-8, to the result base followed by ".txt";
// the program meets it only through these two files.

constexpr int kRecognitionTimeoutMs = 30000;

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
    // Set when the engine could not be run at all; fit to show to the user.
    QString error;
};

// Deletes the stale result file, starts the engine and waits until it has
// ended with a non-empty result or the time is up. The wait runs an event
// loop that drops user input, so windows keep painting but no button can
// start a second run. An engine still running at the end is stopped.
RecognitionResult recognizeText(const RecognitionRequest& request);
