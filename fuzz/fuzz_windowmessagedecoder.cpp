#include "platform/windowmessagedecoder.h"

#include <cstdint>
#include <cstdlib>

// The first byte chooses how the stream is cut into reads, as a socket would
// deliver it. Whatever the cut, the messages handed out, encoded again, must
// be exactly the bytes the stream began with, and nothing may be buffered
// beyond what was fed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 64;
    const QByteArray stream(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    WindowMessageDecoder decoder;
    QByteArray decoded;
    for (qsizetype pos = 0; pos < stream.size(); pos += qsizetype(chunk)) {
        decoder.feed(stream.mid(pos, qsizetype(chunk)));
        while (const auto message = decoder.next()) {
            if (quint32(message->data.size()) > WindowMessageDecoder::kMaxPayload)
                abort();
            decoded += WindowMessageDecoder::encode(message->dwData, message->data);
        }
        if (decoder.pendingBytes() < 0 || decoder.pendingBytes() > stream.size())
            abort();
    }
    if (!stream.startsWith(decoded))
        abort();
    if (!decoder.hasError() && decoded.size() + decoder.pendingBytes() != stream.size())
        abort();
    return 0;
}
