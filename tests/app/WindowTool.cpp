// What the application tests ask of the X server that xdotool does not offer:
//   vorn_window_tool close <window>          asks the window to close, as a title bar's close button does
//   vorn_window_tool where <window>          prints its place on screen, its size and its frame
//                                            (left right top bottom, zeros without a window manager)
//   vorn_window_tool cover                   opens a window over the whole screen and waits to be killed
//   vorn_window_tool above <window> <other>  succeeds when the window is stacked above the other
//   vorn_window_tool viewable <window>       succeeds when the window is mapped and shown
//   vorn_window_tool look <window> x y w h   prints a hash of that part's pixels and its number of
//                                            colours (up to 65)
//   vorn_window_tool atoms                   makes the window-manager protocol atoms exist, as a
//                                            desktop's window manager does: the framework only
//                                            asks for a close request when they already exist
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace
{

Window idOf (const char* text)
{
    return (Window) std::strtoul (text, nullptr, 0);
}

// The child of the root that holds the window: its frame under a window manager, else itself.
Window topLevelOf (Display* display, Window window)
{
    for (;;)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (! XQueryTree (display, window, &root, &parent, &children, &count))
            return window;
        if (children != nullptr)
            XFree (children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}

int close (Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XSync (display, False);
    return 0;
}

int where (Display* display, Window window)
{
    XWindowAttributes attributes {};
    if (! XGetWindowAttributes (display, window, &attributes))
        return 1;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display, window, attributes.root, 0, 0, &x, &y, &child);

    long extents[4] {};
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                            XA_CARDINAL, &type, &format, &items, &after, &data) == Success && data != nullptr)
    {
        if (format == 32 && items == 4)
            std::memcpy (extents, data, sizeof (extents));
        XFree (data);
    }
    std::printf ("%d %d %d %d %ld %ld %ld %ld\n", x, y, attributes.width, attributes.height,
                 extents[0], extents[1], extents[2], extents[3]);
    return 0;
}

int cover (Display* display)
{
    const int screen = DefaultScreen (display);
    const Window window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0,
                                               (unsigned) DisplayWidth (display, screen),
                                               (unsigned) DisplayHeight (display, screen), 0, 0, 0);
    XStoreName (display, window, "VORN COVER");
    XMapRaised (display, window);
    XSync (display, False);
    std::printf ("%lu\n", window);
    std::fflush (stdout);
    for (;;)
    {
        XEvent event;
        XNextEvent (display, &event);
    }
}

int above (Display* display, Window window, Window other)
{
    const Window a = topLevelOf (display, window), b = topLevelOf (display, other);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (! XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count))
        return 2;
    // Children come bottom first.
    int at = -1, otherAt = -1;
    for (unsigned int i = 0; i < count; ++i)
    {
        if (children[i] == a) at = (int) i;
        if (children[i] == b) otherAt = (int) i;
    }
    if (children != nullptr)
        XFree (children);
    return at >= 0 && otherAt >= 0 && at > otherAt ? 0 : 1;
}

// A cheap look at a part of the window (the server sends only that part): a hash of its pixels
// and how many colours it shows.
int look (Display* display, Window window, int x, int y, int w, int h)
{
    XImage* image = XGetImage (display, window, x, y, (unsigned) w, (unsigned) h, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 1;
    unsigned long hash = 1469598103934665603ul;
    std::vector<unsigned long> colours;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
        {
            const unsigned long pixel = XGetPixel (image, i, j);
            hash = (hash ^ pixel) * 1099511628211ul;
            if (colours.size() <= 64 && std::find (colours.begin(), colours.end(), pixel) == colours.end())
                colours.push_back (pixel);
        }
    XDestroyImage (image);
    std::printf ("%016lx %zu\n", hash, colours.size());
    return 0;
}

int viewable (Display* display, Window window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, window, &attributes) && attributes.map_state == IsViewable ? 0 : 1;
}

} // namespace

int main (int argc, char** argv)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr || argc < 2)
    {
        std::fprintf (stderr, "usage: vorn_window_tool close|where|viewable <window> | above <window> <other> | look <window> x y w h | cover | atoms\n");
        return 2;
    }
    const char* command = argv[1];
    if (std::strcmp (command, "cover") == 0) return cover (display);
    if (std::strcmp (command, "atoms") == 0)
    {
        for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
            XInternAtom (display, name, False);
        XSync (display, False);
        return 0;
    }
    if (argc < 3) return 2;
    const Window window = idOf (argv[2]);
    if (std::strcmp (command, "close") == 0) return close (display, window);
    if (std::strcmp (command, "where") == 0) return where (display, window);
    if (std::strcmp (command, "viewable") == 0) return viewable (display, window);
    if (std::strcmp (command, "look") == 0 && argc >= 7)
        return look (display, window, std::atoi (argv[3]), std::atoi (argv[4]), std::atoi (argv[5]), std::atoi (argv[6]));
    if (std::strcmp (command, "above") == 0 && argc >= 4) return above (display, window, idOf (argv[3]));
    return 2;
}
