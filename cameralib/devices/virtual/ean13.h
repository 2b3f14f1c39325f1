#pragma once

#include <QString>

// EAN-13 bar code modules, for the generated desk page.
class Ean13
{
public:
    // Check digit of the first twelve digits of code, -1 if they are not digits.
    static int checkDigit(const QString& code);
    // The 95 modules ('1' black, '0' white) of a 13-digit code with a correct
    // check digit, guard bars included; empty for anything else.
    static QString modules(const QString& code);
};
