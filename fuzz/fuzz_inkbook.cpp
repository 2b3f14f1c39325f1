// The board's kept pages as read back at start: any bytes are refused or
// read, never crash, and what is read writes back into something readable.
#include "drawtool/inkbook.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<InkBook> book = InkBook::deserialize(bytes)) {
        if (!InkBook::deserialize(book->serialize()))
            std::abort();
    }
    return 0;
}
