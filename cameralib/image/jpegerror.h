#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// libjpeg's errors as a jump back to the caller's setjmp instead of an exit,
// and its warnings dropped. Between setjmp and the end only plain C control
// flow: longjmp must not skip a destructor.
struct JpegError
{
    jpeg_error_mgr base;
    std::jmp_buf jump;

    // Installs this as the error manager of info (a compress or decompress
    // struct's common part).
    jpeg_error_mgr* install()
    {
        jpeg_std_error(&base);
        base.error_exit = [](j_common_ptr info) {
            std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
        };
        base.emit_message = [](j_common_ptr, int) {};
        return &base;
    }
};
