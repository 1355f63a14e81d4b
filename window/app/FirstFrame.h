#pragma once
// Start-up work that the first picture of a window need not wait for.
#include <QWidget>

#include <functional>

// Runs work once, right after the window's first frame has gone to the screen; or after
// latestMs when no frame comes (a window started minimised), so that the work is never lost.
void afterFirstFrame(QWidget* window, std::function<void()> work, int latestMs = 1000);
