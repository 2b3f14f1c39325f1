#pragma once

// Strokes drawn at the same time are told apart by the input that draws
// them: the mouse, a pen, and each finger on a touch screen.
namespace InputId {
constexpr int Mouse = 0;
constexpr int Pen = 1;
constexpr int FirstTouch = 100;

// A touch point's number as the window system counts it, made a stroke's id.
constexpr int touch(unsigned long number)
{
    return FirstTouch + int(number & 0xffffff);
}
} // namespace InputId
