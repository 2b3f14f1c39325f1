#pragma once

#include <QColor>
#include <QString>

// The background-colour button shows the colour itself with its inverse as
// the text colour, so the caption stays readable on any of the colours:
// "background-color:rgb(R, G, B);color:rgb(255-R, 255-G, 255-B)".
QString backgroundButtonStyle(const QColor& colour);
