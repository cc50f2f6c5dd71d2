// Calls travel as heap objects in posted messages to a message-only window,
// whose queue keeps their order; the timer is that window's.
#include "win32/event_loop.h"

#include <memory>
#include <utility>

#include "win32/window.h"

namespace norvane::win32 {
namespace {

// Runs posted calls and a one-shot timer on the thread that constructs the loop object, and pumps
// that thread's messages. Post hands a call to the hidden window, and Procedure runs it when the
// message is dispatched. Run and RunUntil both go through Dispatch, so calls and the timer keep
// working inside a nested loop.
constexpr const wchar_t* kClassName = L"NorvaneEventLoop";
constexpr UINT kCallMessage = WM_APP + 1;
constexpr UINT_PTR kTimerId = 1;
using TCall = std::function<void()>;

}  // namespace

TEventLoop::TEventLoop() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    ::RegisterClassExW(&windowClass);
    FWindow = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance,
                                nullptr);
    ::SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TEventLoop::~TEventLoop() {
    StopTimer();
    MSG message;
    // Each queued message owns its call, so the calls are taken out and freed here, unrun, before
    // the window goes.
    while (::PeekMessageW(&message, FWindow, kCallMessage, kCallMessage, PM_REMOVE)) {
        const std::unique_ptr<TCall> dropped(reinterpret_cast<TCall*>(message.lParam));
    }
    ::SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    ::DestroyWindow(FWindow);
}

void TEventLoop::Post(std::function<void()> call) {
    auto posted = std::make_unique<TCall>(std::move(call));
    // Ownership passes to the message only when posting succeeds; otherwise the call is freed here
    // and never runs.
    if (::PostMessageW(FWindow, kCallMessage, 0, reinterpret_cast<LPARAM>(posted.get()))) posted.release();
}

void TEventLoop::StartTimer(int milliseconds, std::function<void()> call) {
    FTimerCall = std::move(call);
    ::SetTimer(FWindow, kTimerId, static_cast<UINT>(milliseconds), nullptr);
}

void TEventLoop::StopTimer() {
    ::KillTimer(FWindow, kTimerId);
    FTimerCall = nullptr;
}

LRESULT CALLBACK TEventLoop::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* loop = reinterpret_cast<TEventLoop*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kCallMessage) {
        // Owned before the checks, so the call is freed even when it is not run.
        const std::unique_ptr<TCall> call(reinterpret_cast<TCall*>(lParam));
        if (loop && *call) (*call)();
        return 0;
    }
    if (message == WM_TIMER && wParam == kTimerId && loop) {
        ::KillTimer(window, kTimerId);
        // Emptied before the call runs, so that the call may start the timer again. A WM_TIMER
        // still queued after StopTimer finds nothing to run.
        if (TCall call = std::exchange(loop->FTimerCall, nullptr)) call();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void TEventLoop::Dispatch(MSG& message) {
    const HWND root = message.hwnd ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (TWindow* window = TWindow::Of(root); window && window->TranslateKeys(message)) return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

int TEventLoop::Run() {
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error, so this is no plain true or false.
    BOOL got;
    while ((got = ::GetMessageW(&message, nullptr, 0, 0)) > 0)
        Dispatch(message);
    return got == 0 ? static_cast<int>(message.wParam) : 1;
}

bool TEventLoop::RunUntil(const std::function<bool()>& done) {
    // Asked before the first wait too; after that, a change is noticed only once a message has
    // been handled.
    while (!done()) {
        MSG message;
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (got < 0) return false;
        Dispatch(message);
    }
    return true;
}

}  // namespace norvane::win32
