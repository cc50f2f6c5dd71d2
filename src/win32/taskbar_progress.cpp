// The taskbar button's progress over the shell's taskbar list.
#include "win32/taskbar_progress.h"

#include <shobjidl.h>

#include <utility>

namespace norvane::win32 {
namespace {

class TShellTaskbarButton : public TTaskbarButton {
public:
    explicit TShellTaskbarButton(HWND window) : FWindow(window) {}
    void Created() override {
        if (FList) FList->Release();
        FList = nullptr;
        // The taskbar list is a COM object of the shell, on this (the windows') thread.
        if (!FComStarted) FComStarted = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        void* list = nullptr;
        if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, &list)))
            return;
        FList = static_cast<ITaskbarList3*>(list);
        if (FAILED(FList->HrInit())) {
            FList->Release();
            FList = nullptr;
        }
    }
    ~TShellTaskbarButton() override {
        if (FList) FList->Release();
        if (FComStarted) ::CoUninitialize();
    }
    TShellTaskbarButton(const TShellTaskbarButton&) = delete;
    TShellTaskbarButton& operator=(const TShellTaskbarButton&) = delete;

    void SetProgressState(TState state) override {
        if (!FList) return;
        const TBPFLAG flag = state == TState::Normal   ? TBPF_NORMAL
                             : state == TState::Paused ? TBPF_PAUSED
                             : state == TState::Error  ? TBPF_ERROR
                                                       : TBPF_NOPROGRESS;
        FList->SetProgressState(FWindow, flag);
    }
    void SetProgressValue(int percent) override {
        if (FList) FList->SetProgressValue(FWindow, static_cast<ULONGLONG>(percent), 100);
    }
    void Flash() override {
        FLASHWINFO flash{};
        flash.cbSize = sizeof flash;
        flash.hwnd = FWindow;
        flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
        ::FlashWindowEx(&flash);
    }

private:
    HWND FWindow;
    ITaskbarList3* FList = nullptr;
    bool FComStarted = false;
};

}  // namespace

std::unique_ptr<TTaskbarButton> ShellTaskbarButton(HWND window) {
    return std::make_unique<TShellTaskbarButton>(window);
}

TTaskbarProgress::TTaskbarProgress(std::unique_ptr<TTaskbarButton> button) : FButton(std::move(button)) {}

TTaskbarProgress::~TTaskbarProgress() = default;

UINT TTaskbarProgress::ButtonCreatedMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"TaskbarButtonCreated");
    return message;
}

void TTaskbarProgress::ButtonCreated() {
    FButton->Created();
    FCreated = true;
    if (FState != TTaskbarButton::TState::None) ShowState();
}

void TTaskbarProgress::ShowState() {
    if (!FCreated) return;
    FButton->SetProgressState(FState);
    if (FState == TTaskbarButton::TState::Normal || FState == TTaskbarButton::TState::Paused)
        FButton->SetProgressValue(FPercent);
}

void TTaskbarProgress::Show(const TCommandProgress& progress, bool windowsActive) {
    using TState = TTaskbarButton::TState;
    switch (progress.stage) {
        case TCommandStage::Running:
            FState = TState::Normal;
            FPercent = progress.percent;
            break;
        case TCommandStage::Stopping:
            FState = TState::Paused;
            FPercent = progress.percent;
            break;
        case TCommandStage::Failed:
            // The bar stays where the command stopped, in red, while its box is open.
            FState = TState::Error;
            break;
        case TCommandStage::Ended:
            FState = TState::None;
            break;
    }
    ShowState();
    const bool ended = progress.stage == TCommandStage::Ended || progress.stage == TCommandStage::Failed;
    if (ended && !progress.result.empty() && progress.ranLong && !windowsActive) FButton->Flash();
}

}  // namespace norvane::win32
