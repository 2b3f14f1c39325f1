/*
 * Builds EAN-13 bar codes as strings of modules. checkDigit weights the first twelve digits
 * 1,3,1,3… and modules() encodes a code whose check digit matches: it emits guard bars, the six
 * left digits in L or G patterns chosen by the first digit, a centre guard, then the six right
 * digits in R patterns.
 */
#include "cameralib/devices/virtual/ean13.h"

#include <algorithm>

namespace {

// Left-hand odd (L) digit patterns; even (G) is L's complement reversed and
// right-hand (R) is L's complement.
const char* const LeftOdd[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                 "0110001", "0101111", "0111011", "0110111", "0001011"};
// Which of the six left digits use G, by the first digit (1 = G).
const char* const Parity[10] = {"000000", "001011", "001101", "001110", "010011",
                                "011001", "011100", "010101", "010110", "011010"};

// Swaps every '1' and '0'; R patterns are L's complement, e.g. digit 0 "0001101" gives "1110010".
QString complement(const QString& bits)
{
    QString out = bits;
    for (QChar& c : out)
        c = c == QLatin1Char('1') ? QLatin1Char('0') : QLatin1Char('1');
    return out;
}

// G patterns are R reversed, e.g. digit 0 gives "0100111".
QString reversed(QString bits)
{
    std::reverse(bits.begin(), bits.end());
    return bits;
}

} // namespace

int Ean13::checkDigit(const QString& code)
{
    if (code.size() < 12)
        return -1;
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        // isDigit alone accepts non-ASCII digits; the bound keeps only '0'..'9' so the subtraction
        // below stays 0..9.
        if (!code.at(i).isDigit() || code.at(i).unicode() > '9')
            return -1;
        sum += (code.at(i).unicode() - '0') * (i % 2 ? 3 : 1);
    }
    // For "400638133393" the weighted sum is 89, so the check digit is (10 - 9) % 10 = 1; the
    // outer % 10 turns a sum ending in 0 into 0, not 10.
    return (10 - sum % 10) % 10;
}

QString Ean13::modules(const QString& code)
{
    // Length and check digit are tested first, so every digit indexed below is known to be
    // '0'..'9'.
    if (code.size() != 13 || checkDigit(code) != code.at(12).unicode() - '0')
        return QString();
    // The first digit is not drawn; it only selects the parity row for digits 1 to 6.
    const int first = code.at(0).unicode() - '0';
    QString out = QStringLiteral("101");
    for (int i = 1; i <= 6; ++i) {
        const QString l = QLatin1String(LeftOdd[code.at(i).unicode() - '0']);
        out += Parity[first][i - 1] == '1' ? reversed(complement(l)) : l;
    }
    // The centre guard; 3 + 6×7 + 5 + 6×7 + 3 gives the 95 modules.
    out += QStringLiteral("01010");
    for (int i = 7; i <= 12; ++i)
        out += complement(QLatin1String(LeftOdd[code.at(i).unicode() - '0']));
    out += QStringLiteral("101");
    return out;
}
