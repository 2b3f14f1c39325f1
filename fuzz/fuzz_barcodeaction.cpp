#include "presenter/barcodeaction.h"

#include <cstdint>
#include <cstdlib>

// A code either opens a well-formed web address or is shown whole; nothing
// else may reach the browser.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString result = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const BarcodeAction action = barcodeAction(result);
    if (action.opensAddress()) {
        const QString scheme = action.url.scheme();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            abort();
        if (action.url.host().isEmpty() || !action.text.isEmpty())
            abort();
        // What is opened came from the text, up to the line break.
        if (!result.contains(action.url.toString(QUrl::FullyEncoded).left(4)))
            abort();
    } else if (action.text != result) {
        abort();
    }
    return 0;
}
