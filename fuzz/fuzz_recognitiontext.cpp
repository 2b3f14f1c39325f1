#include "capture/textrecognition.h"

#include <cstdint>
#include <cstdlib>

// Whatever the engine wrote, the text shown holds no zero character and
// stops where the file's first zero byte was; valid UTF-8 comes through
// unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = recognitionText(content);
    if (text.contains(QChar(0)))
        abort();
    const QByteArray kept =
        content.left(content.indexOf('\0') < 0 ? content.size() : content.indexOf('\0'));
    if (kept.isValidUtf8() && text.toUtf8() != kept)
        abort();
    return 0;
}
