#pragma once

// USB identifiers that the virtual cameras report (fnGetCameraVID /
// fnGetCameraPID), one pair per role: the presenter's main-head table lists
// the "main" pair, its sub-head table the "sub" pair first, and the "other"
// pair is in neither, so each role exercises its own path.

inline constexpr char VirtualMainVid[] = "D1A5";
inline constexpr char VirtualMainPid[] = "0A01";
inline constexpr char VirtualSubVid[] = "D1A5";
inline constexpr char VirtualSubPid[] = "0A02";
inline constexpr char VirtualOtherVid[] = "D1A5";
inline constexpr char VirtualOtherPid[] = "0AFF";
