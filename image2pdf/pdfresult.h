#pragma once

#include <QString>

// Outcome of a PDF library operation: ok, or the reason it failed.
struct PdfResult
{
    bool ok = false;
    QString error;

    static PdfResult success() { return {true, {}}; }
    static PdfResult failure(const QString& why) { return {false, why}; }
    explicit operator bool() const { return ok; }
};
