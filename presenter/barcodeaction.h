#pragma once

#include <QString>
#include <QUrl>

// What the presenter does with the text the camera library read from the
// codes in the frame: open a web address in the browser, or show the text.
struct BarcodeAction
{
    // Valid: open this address, show nothing.
    QUrl url;
    // Otherwise: the text for the result box.
    QString text;

    bool opensAddress() const { return url.isValid(); }
};

// The address starts at the first "http" and ends before the first line
// break after it, or at the end of the text. Only a well-formed http or https
// address with a host is opened; anything else (another scheme, spaces,
// control characters) is shown instead, whole.
BarcodeAction barcodeAction(const QString& result);

// The result box's text for a read that found nothing: "未发现条码".
QString noBarcodeText();

// The notice for an address that could not be opened: the address large
// enough to read from the back of a classroom, to be typed in by hand.
QString unopenedAddressText(const QUrl& url);
