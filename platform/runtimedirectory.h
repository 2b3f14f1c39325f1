#pragma once

#include <QString>
#include <optional>

// The per-user folder for the instance lock and the window-message sockets:
// $XDG_RUNTIME_DIR/divazudarozuizer, else /tmp/divazudarozuizer-<uid>.
// It is created with mode 0700; a folder that is a link, not a folder, or
// belongs to another user is refused (error says why), because whoever owns
// it could send this program commands or fake its single instance.
std::optional<QString> runtimeDirectory(QString* error = nullptr);
