#pragma once

#include <QString>

// The program's folders. Each ends without a separator except where noted,
// so callers join them exactly as the names they build expect.

// Folder of the running executable, ending in "/".
QString programDirectory();
// Documents + "/DivazuDarozuizer": the per-user data folder (not created here).
QString dataDirectory();
// The system's temporary folder, ending in "/".
QString temporaryDirectory();
// The conf.ini beside the executable.
QString programConfPath();

// Paths longer than this many bytes are refused instead of cut.
constexpr int kMaxPathBytes = 4096;
