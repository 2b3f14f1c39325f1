/*
 * Decides whether the text from a barcode read is opened as a web address or shown as it is, and
 * builds the notice for an address that could not be opened.
 */
#include "presenter/barcodeaction.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

bool isPlainAddressText(const QString& address)
{
    for (const QChar c : address) {
        // Rejects space, every C0 control, DEL, any other whitespace, and control or format
        // characters, since none of them may stand inside an address that is opened.
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c.isSpace() ||
            c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    }
    return true;
}

QUrl webAddress(const QString& address)
{
    if (address.isEmpty() || !isPlainAddressText(address))
        return {};
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return {};
    return url;
}

} // namespace

BarcodeAction barcodeAction(const QString& result)
{
    BarcodeAction action;
    const qsizetype start = result.indexOf(QLatin1String("http"));
    if (start >= 0) {
        qsizetype end = result.indexOf(QLatin1String("\r\n"), start);
        if (end < 0)
            end = result.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = result.size();
        action.url = webAddress(result.mid(start, end - start));
    }
    if (!action.url.isValid())
        action.text = result;
    return action;
}

QString noBarcodeText()
{
    return QCoreApplication::translate("BarcodeAction", "未发现条码");
}

QString unopenedAddressText(const QUrl& url)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    // On one line, since a break inside the address would read as part of it:
    // as large as fits about 1700 pixels (a bold character is some 0.6 of
    // the size wide), from 44 pixels down to 20.
    const int size = std::clamp(int(1700 / (0.6 * std::max<qsizetype>(address.size(), 1))), 20, 44);
    // For a 40-character address 1700 / (0.6 × 40) is about 70, clamped to 44. At 100 characters
    // it is 28, and at 200 it is 14, raised to 20. The address is HTML-escaped so its & and < show
    // as typed.
    return QCoreApplication::translate(
               "BarcodeAction",
               "<p style=\"font-size:20px\">无法打开这个网址，请在浏览器中输入：</p>"
               "<p style=\"font-size:%1px; font-weight:bold; white-space:pre\">%2</p>")
        .arg(size)
        .arg(address.toHtmlEscaped());
}
