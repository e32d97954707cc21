// A bare X window for the session tests. Modes: "close" leaves when asked to
// close (WM_DELETE_WINDOW), "refuse" takes the request and ignores it, "deaf"
// does not take it at all. "--dock" marks the window as a panel. Prints the
// window's id once it is mapped.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <string_view>
#include <unistd.h>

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
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            std::printf("%lu\n", window);
            std::fflush(stdout);
        } else if (event.type == ClientMessage && mode == "close" &&
                   static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
            break;
        }
    }
    XCloseDisplay(display);
    return 0;
}
