#pragma once

#include <QString>

// Outcome of a capture, file or recording operation: ok, or why it failed.
struct OutputResult
{
    bool ok = false;
    QString error;

    static OutputResult success() { return {true, {}}; }
    static OutputResult failure(const QString& why) { return {false, why}; }
    explicit operator bool() const { return ok; }
};
