#pragma once

#include <QString>

extern "C" {
#include <libavutil/error.h>
}

// FFmpeg's text for an error code, for the messages of the file writers.
inline QString avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}
