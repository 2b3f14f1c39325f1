#pragma once

#include <thread>

// Reads the system's font configuration on another core while the program
// sets up: the first text the windows lay out would otherwise wait on the GUI
// thread for fontconfig to parse its configuration and caches. Qt finds the
// configuration ready (fontconfig sets it up once, safely across threads).
// Kept in main()'s scope: the destructor waits for the reading to end.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();

    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    std::thread m_thread;
};
