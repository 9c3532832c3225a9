// The windowing services on Win32: one registered window class and its window
// procedure, windows with a top-down 32-bit DIB section as frame buffer,
// repaints through WM_PAINT, timers through SetTimer, the GetMessageA loop.
// A paint repaints each rectangle of the window's update region, not their
// bounding box. A zoomed window is a whole number of times its client size on
// screen (StretchBlt, nearest pixel); its frame buffer, repaint rectangles and
// pointer positions stay in client pixels.
//
// The Windows backend of platform/ (with Win32Program.cpp and
// Win32FileStore.cpp). Implements all of WindowSystem.h with the calls the
// system names. Lacks nothing the program asks for; SetTimer's ticks come on
// the system's timer grid (about 15.6 ms), so a period is met to within that.
#include "platform/WindowSystem.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace overseer::platform {

struct NativeWindowData {
    HWND hwnd = nullptr;  // none once the window is destroyed on screen
    int32_t width = 0;    // the client size the window keeps, in client pixels
    int32_t height = 0;
    HBITMAP frame = nullptr;  // the frame buffer last built for it
    int32_t zoom = 1;         // screen pixels per client pixel, each way
};

struct NativeBitmapData {
    HBITMAP bitmap = nullptr;
};

namespace {

struct ClassState {
    std::string name;
    HINSTANCE instance = nullptr;
};

ClassState& windowClass() {
    static ClassState state;
    return state;
}

// The windows that exist, to find a window's own data from its handle.
std::vector<NativeWindowData*>& windows() {
    static std::vector<NativeWindowData*> list;
    return list;
}

NativeWindowData* findWindow(HWND hwnd) {
    for (NativeWindowData* w : windows()) {
        if (w->hwnd == hwnd) {
            return w;
        }
    }
    return nullptr;
}

// The paint in progress: its device context and the memory device context
// that holds the frame buffer, so that copyToScreen copies from one to the other.
struct PaintState {
    HWND hwnd = nullptr;
    HDC screen = nullptr;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
};

PaintState& currentPaint() {
    static PaintState state;
    return state;
}

// The outer size that gives the client size for the window's actual style,
// extended style and menu.
SIZE outerSize(HWND hwnd, int32_t width, int32_t height) {
    RECT r;
    ::SetRect(&r, 0, 0, width, height);
    ::AdjustWindowRectEx(&r,
                         static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_STYLE)),
                         ::GetMenu(hwnd) != nullptr,
                         static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_EXSTYLE)));
    return {r.right - r.left, r.bottom - r.top};
}

// Moves the window so that its top-left corner stays and its client area gets
// the size; the window is repainted.
void fitClientSize(HWND hwnd, int32_t width, int32_t height) {
    RECT outer;
    ::GetWindowRect(hwnd, &outer);
    const SIZE size = outerSize(hwnd, width, height);
    ::MoveWindow(hwnd, outer.left, outer.top, size.cx, size.cy, TRUE);
}

// The button state: bit 0 left, 1 right, 2 middle, 4 Shift, 5 Ctrl, from the
// key-state flags of the message (the state after the event).
int32_t buttonState(WPARAM keys) {
    int32_t state = 0;
    if (keys & MK_LBUTTON) state |= 1;
    if (keys & MK_RBUTTON) state |= 2;
    if (keys & MK_MBUTTON) state |= 4;
    if (keys & MK_SHIFT) state |= 16;
    if (keys & MK_CONTROL) state |= 32;
    return state;
}

// A screen coordinate in client pixels, rounding down (or up, for the right
// and bottom edges of a rectangle).
int32_t unzoom(int32_t v, int32_t zoom) { return v >= 0 ? v / zoom : -((-v + zoom - 1) / zoom); }
int32_t unzoomUp(int32_t v, int32_t zoom) { return -unzoom(-v, zoom); }

Rect clientRect(const RECT& r, int32_t zoom) {
    return {unzoom(r.left, zoom), unzoom(r.top, zoom), unzoomUp(r.right, zoom), unzoomUp(r.bottom, zoom)};
}

// The rectangles of the window's update region (screen pixels), or its
// bounding box alone when the region cannot be read or has too many parts.
std::vector<RECT> updateRects(HWND hwnd, const RECT& bounds) {
    constexpr DWORD kMaxRects = 32;
    std::vector<RECT> rects;
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    if (region && ::GetUpdateRgn(hwnd, region, FALSE) == COMPLEXREGION) {
        const DWORD bytes = ::GetRegionData(region, 0, nullptr);
        std::vector<unsigned char> data(bytes);
        if (bytes >= sizeof(RGNDATAHEADER) &&
            ::GetRegionData(region, bytes, reinterpret_cast<RGNDATA*>(data.data())) == bytes) {
            const auto* header = reinterpret_cast<const RGNDATAHEADER*>(data.data());
            if (header->nCount <= kMaxRects && sizeof(RGNDATAHEADER) + header->nCount * sizeof(RECT) <= bytes) {
                const auto* first = reinterpret_cast<const RECT*>(data.data() + header->dwSize);
                rects.assign(first, first + header->nCount);
            }
        }
    }
    if (region) {
        ::DeleteObject(region);
    }
    if (rects.empty()) {
        rects.push_back(bounds);
    }
    return rects;
}

void paint(HWND hwnd, WindowEventsInterface* handler) {
    // The parts of the update region, read before BeginPaint validates it.
    RECT bounds{};
    ::GetUpdateRect(hwnd, &bounds, FALSE);
    const std::vector<RECT> parts = updateRects(hwnd, bounds);
    PAINTSTRUCT ps;
    HDC screen = ::BeginPaint(hwnd, &ps);
    HDC memory = ::CreateCompatibleDC(screen);
    const NativeWindowData* w = findWindow(hwnd);
    HBITMAP bitmap = w ? w->frame : nullptr;
    const int32_t zoom = w ? w->zoom : 1;
    HGDIOBJ previous = bitmap ? ::SelectObject(memory, bitmap) : nullptr;
    if (zoom > 1) {
        ::SetStretchBltMode(screen, COLORONCOLOR);
    }
    currentPaint() = {hwnd, screen, memory, bitmap};
    if (parts.size() == 1) {
        handler->onPaint(clientRect(ps.rcPaint, zoom));
    } else {
        for (const RECT& r : parts) {
            handler->onPaint(clientRect(r, zoom));
        }
    }
    currentPaint() = {};
    if (previous) {
        ::SelectObject(memory, previous);
    }
    ::DeleteDC(memory);
    ::EndPaint(hwnd, &ps);
}

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        if (NativeWindowData* w = findWindow(hwnd)) {
            w->hwnd = nullptr;
        }
    }
    // The user logs off or the system shuts down: the program agrees, and
    // when the session does end it ends at once, the live view stopped first.
    if (message == WM_QUERYENDSESSION) {
        return TRUE;
    }
    if (message == WM_ENDSESSION) {
        if (wParam) {
            endForClosedDisplay();
        }
        return 0;
    }
    auto* handler = reinterpret_cast<WindowEventsInterface*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!handler) {
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
    switch (message) {
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        case WM_PAINT:
            paint(hwnd, handler);
            return 0;
        case WM_TIMER:
            handler->onTimer(static_cast<uint32_t>(wParam));
            return 0;
        case WM_MOUSEMOVE: {
            // The position word's two 16-bit halves, in client pixels, taken as
            // unsigned.
            const NativeWindowData* w = findWindow(hwnd);
            const int32_t zoom = w ? w->zoom : 1;
            const auto x = static_cast<int16_t>(lParam & 0xFFFF);
            const auto y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
            handler->onMouseMove(unzoom(x, zoom) & 0xFFFF, unzoom(y, zoom) & 0xFFFF);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            handler->onMouseButton(buttonState(wParam));
            return 0;
        case WM_SIZING:
            // The border does not move: the dragged rectangle keeps the outer size
            // of the client size the window has.
            if (NativeWindowData* w = findWindow(hwnd)) {
                auto* r = reinterpret_cast<RECT*>(lParam);
                const SIZE size = outerSize(hwnd, w->width * w->zoom, w->height * w->zoom);
                r->right = r->left + size.cx;
                r->bottom = r->top + size.cy;
            }
            return TRUE;
        default:
            return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

ModuleInstance currentModule() { return ::GetModuleHandleA(nullptr); }

bool registerWindowClass(const char* className, ModuleInstance instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = windowProcedure;
    wc.hInstance = static_cast<HINSTANCE>(instance);
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = className;
    if (::RegisterClassExA(&wc) == 0) {
        return false;
    }
    windowClass() = {className, static_cast<HINSTANCE>(instance)};
    return true;
}

NativeWindow createWindow(const char* title, int32_t width, int32_t height, uint32_t exStyle) {
    const ClassState& cls = windowClass();
    HWND hwnd = ::CreateWindowExA(exStyle,
                                  cls.name.c_str(),
                                  title,
                                  WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT,
                                  CW_USEDEFAULT,
                                  width,
                                  height,
                                  nullptr,
                                  nullptr,
                                  cls.instance,
                                  nullptr);
    if (!hwnd) {
        return nullptr;
    }
    fitClientSize(hwnd, width, height);
    auto* w = new NativeWindowData{hwnd, width, height};
    windows().push_back(w);
    return w;
}

void destroyWindow(NativeWindow w) {
    if (!w) {
        return;
    }
    if (w->hwnd) {
        // Destroyed by the program, not closed by the user: no quit message.
        ::SetWindowLongPtrA(w->hwnd, GWLP_USERDATA, 0);
        ::DestroyWindow(w->hwnd);
    }
    auto& list = windows();
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    delete w;
}

void setEventHandler(NativeWindow w, WindowEventsInterface* handler) {
    if (w->hwnd) {
        ::SetWindowLongPtrA(w->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(handler));
    }
}

void setClientSize(NativeWindow w, int32_t width, int32_t height) {
    w->width = width;
    w->height = height;
    if (w->hwnd) {
        fitClientSize(w->hwnd, width * w->zoom, height * w->zoom);
    }
}

void setZoom(NativeWindow w, int32_t factor) {
    if (factor < 1) {
        return;
    }
    w->zoom = factor;
    if (w->hwnd) {
        fitClientSize(w->hwnd, w->width * factor, w->height * factor);
        ::InvalidateRect(w->hwnd, nullptr, FALSE);
    }
}

void declareScaling(bool programScales) {
    // Without a zoom the program leaves its windows to the system, which
    // enlarges a program unaware of the display's density on a dense screen;
    // with one it scales them itself and asks the system not to.
    HMODULE user32 = ::GetModuleHandleA("user32.dll");
    if (!user32) {
        return;
    }
    using SetContext = BOOL(WINAPI*)(HANDLE);
    auto setContext = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    if (setContext) {
        // DPI_AWARENESS_CONTEXT_UNAWARE is -1, DPI_AWARENESS_CONTEXT_SYSTEM_AWARE -2.
        setContext(reinterpret_cast<HANDLE>(static_cast<intptr_t>(programScales ? -2 : -1)));
        return;
    }
    if (programScales) {
        using SetAware = BOOL(WINAPI*)();
        auto setAware =
            reinterpret_cast<SetAware>(reinterpret_cast<void*>(::GetProcAddress(user32, "SetProcessDPIAware")));
        if (setAware) {
            setAware();
        }
    }
}

void getClientSize(NativeWindow w, int32_t& width, int32_t& height) {
    RECT r{};
    if (w->hwnd) {
        ::GetClientRect(w->hwnd, &r);
    }
    width = r.right - r.left;
    height = r.bottom - r.top;
}

uint64_t systemWindowId(NativeWindow w) { return reinterpret_cast<uintptr_t>(w->hwnd); }

NativeBitmap createFrameBuffer(NativeWindow w, int32_t width, int32_t height, uint32_t*& pixels) {
    pixels = nullptr;
    if (!w->hwnd) {
        return nullptr;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = ::GetDC(w->hwnd);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(w->hwnd, dc);
    if (!bitmap || !bits) {
        if (bitmap) {
            ::DeleteObject(bitmap);
        }
        return nullptr;
    }
    w->frame = bitmap;
    pixels = static_cast<uint32_t*>(bits);
    return new NativeBitmapData{bitmap};
}

void deleteFrameBuffer(NativeBitmap b) {
    if (!b) {
        return;
    }
    for (NativeWindowData* w : windows()) {
        if (w->frame == b->bitmap) {
            w->frame = nullptr;
        }
    }
    ::DeleteObject(b->bitmap);
    delete b;
}

void copyToScreen(NativeWindow w, NativeBitmap b, const Rect& rect) {
    if (!w->hwnd || !b || rect.empty()) {
        return;
    }
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int32_t z = w->zoom;
    // A plain copy, or each pixel repeated z times each way.
    auto copy = [&](HDC screen, HDC memory) {
        if (z == 1) {
            ::BitBlt(screen, rect.left, rect.top, width, height, memory, rect.left, rect.top, SRCCOPY);
        } else {
            ::StretchBlt(screen,
                         rect.left * z,
                         rect.top * z,
                         width * z,
                         height * z,
                         memory,
                         rect.left,
                         rect.top,
                         width,
                         height,
                         SRCCOPY);
        }
    };
    const PaintState& p = currentPaint();
    if (p.hwnd == w->hwnd && p.bitmap == b->bitmap) {
        copy(p.screen, p.memory);
        return;
    }
    // Outside a paint: through the window's own device context.
    HDC screen = ::GetDC(w->hwnd);
    HDC memory = ::CreateCompatibleDC(screen);
    HGDIOBJ previous = ::SelectObject(memory, b->bitmap);
    if (z > 1) {
        ::SetStretchBltMode(screen, COLORONCOLOR);
    }
    copy(screen, memory);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    ::ReleaseDC(w->hwnd, screen);
}

void invalidate(NativeWindow w, const Rect& rect) {
    if (w->hwnd) {
        const int32_t z = w->zoom;
        RECT r{rect.left * z, rect.top * z, rect.right * z, rect.bottom * z};
        ::InvalidateRect(w->hwnd, &r, FALSE);
    }
}

void showWindow(NativeWindow w, int showCommand) {
    if (w->hwnd) {
        ::ShowWindow(w->hwnd, showCommand);
    }
}

void updateWindow(NativeWindow w) {
    if (w->hwnd) {
        ::UpdateWindow(w->hwnd);
    }
}

uint32_t startTimer(NativeWindow w, uint32_t id, uint32_t periodMs) {
    if (!w->hwnd) {
        return 0;
    }
    return static_cast<uint32_t>(::SetTimer(w->hwnd, id, periodMs, nullptr));
}

void stopTimer(NativeWindow w, uint32_t id) {
    if (w->hwnd) {
        ::KillTimer(w->hwnd, id);
    }
}

namespace {

// Wake-ups from other threads come as a message to a message-only window of
// the loop's thread: a message to a window reaches it through any loop that
// dispatches, also the system's modal loops (a window being dragged, a menu),
// where a thread message would be dropped. The window is made with the first
// handler; a wake-up before it stays pending and is posted then.
constexpr UINT kWakeMessage = WM_APP + 1;
LoopWakeInterface* wakeHandler = nullptr;  // the loop's thread only
std::atomic<HWND> wakeWindow{nullptr};
std::atomic<bool> wakePending{false};

LRESULT CALLBACK wakeProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kWakeMessage) {
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
    if (!wakeHandler || !wakePending.exchange(false)) {
        return 0;  // without a handler the wake-up stays pending
    }
    wakeHandler->onWake();
    // Posted messages come before paints and timers, which the system makes
    // only when nothing else waits: a server that wakes the loop all the time
    // would stop the windows' ticks. A paint and a due timer that wait go
    // between two wake-ups.
    const DWORD waiting = HIWORD(::GetQueueStatus(QS_PAINT | QS_TIMER));
    MSG next;
    if ((waiting & QS_PAINT) && ::PeekMessageA(&next, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
        ::DispatchMessageA(&next);
    }
    if ((waiting & QS_TIMER) && ::PeekMessageA(&next, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        ::DispatchMessageA(&next);
    }
    return 0;
}

HWND makeWakeWindow() {
    constexpr const char* kClass = "OverseerWake";
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = wakeProcedure;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    ::RegisterClassExA(&wc);  // fails harmlessly when it is registered already
    return ::CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
}

void postWake() {
    if (HWND window = wakeWindow.load()) {
        ::PostMessageA(window, kWakeMessage, 0, 0);
    }
}

}  // namespace

void setWakeHandler(LoopWakeInterface* handler) {
    wakeHandler = handler;
    if (handler && !wakeWindow.load()) {
        wakeWindow.store(makeWakeWindow());
    }
    if (handler && wakePending.load()) {
        postWake();  // a wake-up that came before the handler
    }
}

void wakeLoop() {
    if (!wakePending.exchange(true)) {
        postWake();
    }
}

int runMessageLoop() {
    MSG msg;
    BOOL got;
    while ((got = ::GetMessageA(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1) {
            // The thread's desktop or window station is gone: no window can
            // go on.
            endForClosedDisplay();
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

void postQuit(int code) { ::PostQuitMessage(code); }

void showErrorBox(const char* text, const char* title) {
    if (::MessageBoxA(nullptr, text, title, MB_OK) == 0) {
        std::fprintf(stderr, "%s: %s\n", title, text);
    }
}

}  // namespace overseer::platform
