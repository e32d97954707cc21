// A bare X window for the session tests. Modes: "close" leaves when asked to
// close (WM_DELETE_WINDOW), "refuse" takes the request and ignores it, "deaf"
// does not take it at all. "--dock" marks the window as a panel. Prints the
// window's id once it is mapped and, under a window manager that keeps
// _NET_CLIENT_LIST, listed there; prints "asked" whenever asked to close.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <string_view>
#include <unistd.h>

namespace {

// True also where no window manager keeps the list.
bool listedAsClient(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    if (XGetWindowProperty(display, DefaultRootWindow(display), clientList, 0, 65536, False,
                           XA_WINDOW, &type, &format, &count, &remaining, &data) != Success ||
        !data)
        return true;
    const auto* clients = reinterpret_cast<const unsigned long*>(data);
    bool found = false;
    for (unsigned long i = 0; i < count; ++i)
        found = found || clients[i] == window;
    XFree(data);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s close|refuse|deaf TITLE [--dock]\n", argv[0]);
        return 2;
    }
    const std::string_view mode = argv[1];
    const bool dock = argc > 3 && std::string_view(argv[3]) == "--dock";
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: cannot open the X display\n", argv[0]);
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10, 200,
                                              100, 0, 0, WhitePixel(display, screen));
    XStoreName(display, window, argv[2]);
    const long pid = getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (mode != "deaf")
        XSetWMProtocols(display, window, &deleteWindow, 1);
    if (dock) {
        const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False),
                        XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&type),
                        1);
    }
    XSelectInput(display, window, StructureNotifyMask);
    XSelectInput(display, RootWindow(display, screen), PropertyChangeMask);
    XMapWindow(display, window);
    bool mapped = false;
    bool announced = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.window == window)
            mapped = true;
        if (mapped && !announced && listedAsClient(display, window)) {
            std::printf("%lu\n", window);
            std::fflush(stdout);
            announced = true;
        }
        if (event.type == ClientMessage &&
            static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
            std::printf("asked\n");
            std::fflush(stdout);
            if (mode == "close")
                break;
        }
    }
    XCloseDisplay(display);
    return 0;
}
