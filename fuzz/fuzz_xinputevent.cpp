#include "drawtool/xinputevent.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Input: the bytes of an event as xcb hands it over. The length field is set
// to what the input holds, so a read past it is one the decoder made on its own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t head = 32 + 4;
    if (size < head)
        return 0;
    const size_t words = (size - head) / 4;
    std::vector<uint8_t> bytes(data, data + head + 4 * words);
    auto* event = reinterpret_cast<xcb_ge_generic_event_t*>(bytes.data());
    event->response_type = XCB_GE_GENERIC;
    event->length = uint32_t(words);
    const auto read = readXInputEvent(event, event->extension);
    if (read) {
        for (auto it = read->axes.cbegin(); it != read->axes.cend(); ++it)
            if (it.key() < 0 || it.key() >= 32 * 65536)
                abort();
    }
    return 0;
}
