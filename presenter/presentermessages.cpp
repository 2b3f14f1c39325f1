/*
 * Maps a window message's text to one presenter command by substring search over a keyword table
 * whose order sets precedence.
 */
#include "presenter/presentermessages.h"

namespace {

struct Keyword
{
    const char* text;
    PresenterCommand command;
};

// In the order of precedence.
constexpr Keyword Keywords[] = {
    {"RotateR", PresenterCommand::RotateRight},
    {"Photo", PresenterCommand::Photo},
    {"ZommOut", PresenterCommand::ZoomIn},
    {"ZommIn", PresenterCommand::ZoomOut},
    {"FreeZe", PresenterCommand::Freeze},
    {"AddCamera", PresenterCommand::AddCamera},
    {"RemoveCamera", PresenterCommand::RemoveCamera},
};

} // namespace

PresenterCommand presenterCommand(const QByteArray& message)
{
    const qsizetype nul = message.indexOf('\0');
    const QByteArray text = nul < 0 ? message : message.left(nul);
    // Bytes after the first NUL are ignored. For "Photo then RotateR" the result is RotateRight,
    // since RotateR comes first in the table.
    for (const Keyword& keyword : Keywords) {
        if (text.contains(keyword.text))
            return keyword.command;
    }
    return PresenterCommand::None;
}
