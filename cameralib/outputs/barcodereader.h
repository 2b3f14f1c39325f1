#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Reads every barcode symbol in a picture, of every type ZXing-cpp knows.
class BarcodeReader
{
public:
    // The texts of the symbols found, largest symbol first.
    static QStringList read(const QImage& picture);
    // The same texts, each followed by "\r\n"; empty when none is found.
    static QString readText(const QImage& picture);
};
