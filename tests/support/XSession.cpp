/*
 * Each query opens its own connection to the X server, asks about one window or walks the window
 * tree, and closes the connection on return, so callers keep only plain window ids and no state
 * between calls. Failures come back as values: false, -1, 0 or an empty vector. The two searches
 * share one recursive walk from the root window, which compares titles and, when asked, the owning
 * process.
 */
#include "support/XSession.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace overseer::testing {

namespace {

// Lives for one call: every early return closes the display through the destructor. It is null
// when no server can be reached, so callers test it first.
struct Connection {
    Display* display = XOpenDisplay(nullptr);
    ~Connection() {
        if (display) {
            XCloseDisplay(display);
        }
    }
};

// Xlib's default handler ends the process on a protocol error, such as a window that vanished
// between two requests. With this one the failing call just returns zero or null. The handler is
// process-wide and stays installed after the call.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Yields -1 when the property is missing or of another type, so such a window never matches a pid
// of 0 or more.
pid_t windowPid(Display* d, ::Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    pid_t pid = -1;
    if (XGetWindowProperty(d,
                           w,
                           XInternAtom(d, "_NET_WM_PID", False),
                           0,
                           1,
                           False,
                           XA_CARDINAL,
                           &type,
                           &format,
                           &count,
                           &after,
                           &data) == Success &&
        data) {
        // Xlib hands out 32-bit items as an array of long, 8 bytes each on 64-bit Linux, hence the
        // read through unsigned long.
        if (format == 32 && count == 1) {
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        }
        XFree(data);
    }
    return pid;
}

// pid < 0: any process.
uint64_t findIn(Display* d, ::Window w, const std::string& title, pid_t pid = -1) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool match = title == name;
        XFree(name);
        // A title match from another process does not end the search; its children are still
        // looked at.
        if (match && (pid < 0 || windowPid(d, w) == pid)) {
            return w;
        }
    }
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    uint64_t found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        // Depth first, stopping at the first hit. A window gone by now makes the query fail and
        // counts as having no match.
        for (unsigned i = 0; i < count && !found; ++i) {
            found = findIn(d, children[i], title, pid);
        }
        if (children) {
            XFree(children);
        }
    }
    return found;
}

}  // namespace

bool xWindowSize(uint64_t window, int& width, int& height) {
    Connection c;
    if (!c.display) {
        return false;
    }
    XSetErrorHandler(ignoreErrors);
    XWindowAttributes a;
    if (!XGetWindowAttributes(c.display, static_cast<::Window>(window), &a)) {
        return false;
    }
    width = a.width;
    height = a.height;
    return true;
}

int64_t xScreenPixel(uint64_t window, int x, int y) {
    Connection c;
    if (!c.display) {
        return -1;
    }
    XSetErrorHandler(ignoreErrors);
    // The server refuses a window that is not viewable or a point outside it, which gives null
    // here.
    XImage* image = XGetImage(c.display, static_cast<::Window>(window), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) {
        return -1;
    }
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Drops bits above the colour, so 0xFF336699 becomes 0x336699 and no pixel can equal the -1
    // for failure.
    return static_cast<int64_t>(p & 0xFFFFFF);
}

std::vector<uint32_t> xWindowImage(uint64_t window, int width, int height) {
    Connection c;
    std::vector<uint32_t> pixels;
    if (!c.display) {
        return pixels;
    }
    XSetErrorHandler(ignoreErrors);
    XImage* image = XGetImage(c.display,
                              static_cast<::Window>(window),
                              0,
                              0,
                              static_cast<unsigned>(width),
                              static_cast<unsigned>(height),
                              AllPlanes,
                              ZPixmap);
    if (!image) {
        return pixels;
    }
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Pixel (x, y) lands at y * width + x: in a picture 300 wide, (5, 2) is at 605.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
        }
    }
    XDestroyImage(image);
    return pixels;
}

bool xRequestClose(uint64_t window) {
    Connection c;
    if (!c.display) {
        return false;
    }
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<::Window>(window);
    e.xclient.message_type = XInternAtom(c.display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(c.display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    const Status ok = XSendEvent(c.display, static_cast<::Window>(window), False, NoEventMask, &e);
    // Waits until the server has processed the event, so it is on its way before the function
    // returns.
    XSync(c.display, False);
    return ok != 0;
}

uint64_t xFindWindow(const std::string& title) {
    Connection c;
    if (!c.display) {
        return 0;
    }
    XSetErrorHandler(ignoreErrors);
    return findIn(c.display, DefaultRootWindow(c.display), title);
}

uint64_t xFindWindowOf(pid_t pid, const std::string& title) {
    Connection c;
    if (!c.display) {
        return 0;
    }
    XSetErrorHandler(ignoreErrors);
    return findIn(c.display, DefaultRootWindow(c.display), title, pid);
}

}  // namespace overseer::testing
