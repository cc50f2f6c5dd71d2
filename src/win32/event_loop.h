// The user-interface thread's message loop, and what the application asks of
// it: calls posted from any thread and run in order, one timer, and loops
// nested in a handler until a condition holds. Keyboard messages for the
// program's windows go through their dialog keys first.
#pragma once

#include <windows.h>

#include <functional>

namespace norvane::win32 {

class TEventLoop {
public:
    // On the user-interface thread.
    TEventLoop();
    // Calls still queued are dropped.
    ~TEventLoop();
    TEventLoop(const TEventLoop&) = delete;
    TEventLoop& operator=(const TEventLoop&) = delete;

    // Runs `call` on the loop's thread soon, after the calls posted before it. Any thread.
    void Post(std::function<void()> call);
    // Runs `call` once after `milliseconds`, unless StopTimer comes first; a new start replaces it.
    void StartTimer(int milliseconds, std::function<void()> call);
    void StopTimer();

    // Runs the loop until WM_QUIT; gives its exit code.
    static int Run();
    // Runs the loop until `done` holds (asked after every message) or WM_QUIT
    // comes, which is posted again for the loop outside; false for WM_QUIT.
    static bool RunUntil(const std::function<bool()>& done);
    // Handles one message as the loop does.
    static void Dispatch(MSG& message);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND FWindow;  // a message-only window that receives the calls and the timer
    std::function<void()> FTimerCall;
};

}  // namespace norvane::win32
