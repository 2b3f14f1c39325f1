#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>

// libjpeg's errors as a jump back to the caller's setjmp instead of an exit,
// its messages kept from stderr. Between setjmp and the end only plain C
// control flow: longjmp must not skip a destructor.
struct JpegError
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    // Most of libjpeg's warnings mean damaged picture data that it decodes
    // anyway: a frame cut off by a lost USB packet comes out with a grey
    // lower part, corrupt entropy data as smears. With this set, those end
    // the decoding like errors. All warnings are counted in base.num_warnings.
    bool damageIsError = false;

    // Whether the warning just raised means the picture is damaged. Bytes
    // between the last scan and the end marker (cameras pad their frames)
    // and header oddities do not.
    static bool isDamage(const jpeg_error_mgr& err)
    {
        switch (err.msg_code) {
        case JWRN_EXTRANEOUS_DATA:
            return err.msg_parm.i[1] != 0xD9;
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_JPEG_EOF:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
            return true;
        default:
            return false;
        }
    }

    // Installs this as the error manager of info (a compress or decompress
    // struct's common part).
    jpeg_error_mgr* install()
    {
        jpeg_std_error(&base);
        base.error_exit = [](j_common_ptr info) {
            std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
        };
        base.emit_message = [](j_common_ptr info, int level) {
            if (level >= 0)
                return;
            JpegError* self = reinterpret_cast<JpegError*>(info->err);
            ++self->base.num_warnings;
            if (self->damageIsError && isDamage(self->base))
                std::longjmp(self->jump, 1);
        };
        return &base;
    }
};
