/* Drops files on an X window the way a file manager does (XDND, version 5,
 * as text/uri-list), so the demo can drop a folder on the cleaner's window
 * under Xvfb. Usage: xdnd-drop WINDOW X Y PATH...  (WINDOW: the X window id,
 * X and Y: root coordinates of the drop point, PATH: absolute Unix paths).
 * Ends with 0 once the target said it finished, 1 when it refused or did not
 * answer within 10 seconds. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>

/* The shared display connection and the XDND atoms, which main interns once before any message is
   sent. */
static Display *dpy;
static Atom aAware, aEnter, aPosition, aStatus, aDrop, aFinished, aSelection, aCopy, aUriList;

/* Sends one format-32 client message carrying five longs, flushed at once so the target receives
   it without waiting for a later request. */
static void send_message(Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent e;
    memset(&e, 0, sizeof(e));
    e.xclient.type = ClientMessage;
    e.xclient.display = dpy;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(dpy, target, False, NoEventMask, &e);
    XFlush(dpy);
}

static double now(void) {
    struct timeval tv;
    gettimeofday(&tv, NULL);
    return tv.tv_sec + tv.tv_usec / 1e6;
}

/* The window that takes drops: the given one or, when it is not aware, the
 * first aware child on the way down to the drop point. */
static Window aware_window(Window w, int x, int y) {
    /* The depth cap of 16 levels ends the descent on a deep tree, and a zero child (nothing under
       the point) ends it with 0. */
    for (int depth = 0; w && depth < 16; ++depth) {
        Atom type;
        int format;
        unsigned long count, left;
        unsigned char *data = NULL;
        if (XGetWindowProperty(dpy, w, aAware, 0, 1, False, AnyPropertyType, &type, &format, &count, &left,
                               &data) == Success && data) {
            XFree(data);
            if (count) return w;
        }
        int cx, cy;
        Window child = 0;
        /* Maps the root drop point into w and yields the child of w that contains it, which
           becomes the next window to test. */
        if (!XTranslateCoordinates(dpy, DefaultRootWindow(dpy), w, x, y, &cx, &cy, &child)) return 0;
        w = child;
    }
    return 0;
}

static char *uri_list(int count, char **paths) {
    size_t size = 1;
    for (int i = 0; i < count; ++i) size += 3 * strlen(paths[i]) + 16;
    char *out = malloc(size), *p = out;
    for (int i = 0; i < count; ++i) {
        p += sprintf(p, "file://");
        for (const unsigned char *c = (const unsigned char *)paths[i]; *c; ++c) {
            /* Letters, digits and /-_.~ pass unchanged; every other byte is percent-encoded, so a
               space becomes %20. */
            if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                strchr("/-_.~", *c))
                *p++ = (char)*c;
            else
                p += sprintf(p, "%%%02X", *c);
        }
        /* Lines of text/uri-list end in CRLF. */
        p += sprintf(p, "\r\n");
    }
    *p = 0;
    return out;
}

int main(int argc, char **argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: xdnd-drop WINDOW X Y PATH...\n");
        return 2;
    }
    dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "xdnd-drop: no display\n");
        return 2;
    }
    aAware = XInternAtom(dpy, "XdndAware", False);
    aEnter = XInternAtom(dpy, "XdndEnter", False);
    aPosition = XInternAtom(dpy, "XdndPosition", False);
    aStatus = XInternAtom(dpy, "XdndStatus", False);
    aDrop = XInternAtom(dpy, "XdndDrop", False);
    aFinished = XInternAtom(dpy, "XdndFinished", False);
    aSelection = XInternAtom(dpy, "XdndSelection", False);
    aCopy = XInternAtom(dpy, "XdndActionCopy", False);
    aUriList = XInternAtom(dpy, "text/uri-list", False);
    const int x = atoi(argv[2]), y = atoi(argv[3]);
    /* Base 0 accepts the window id in hex with a 0x prefix or in decimal. */
    Window target = aware_window((Window)strtoul(argv[1], NULL, 0), x, y);
    if (!target) {
        fprintf(stderr, "xdnd-drop: no window that takes drops there\n");
        return 1;
    }
    char *uris = uri_list(argc - 4, argv + 4);
    /* An invisible 1x1 window acts as drag source and selection owner, and the target sends its
       replies to it. */
    Window source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(dpy, aSelection, source, CurrentTime);

    /* The top byte of data.l[1] carries protocol version 5, and l[2] offers text/uri-list as the
       only type. */
    send_message(target, aEnter, (long)source, 5L << 24, (long)aUriList, 0, 0);
    /* Packs the root x into the high 16 bits and y into the low 16, and requests the copy action. */
    send_message(target, aPosition, (long)source, 0, ((long)x << 16) | y, CurrentTime, (long)aCopy);
    int dropped = 0, finished = 0, refused = 0;
    const double start = now();
    /* Polls every 10 ms for up to 10 seconds until XdndFinished arrives or the target refuses. */
    while (!finished && !refused && now() - start < 10) {
        if (!XPending(dpy)) {
            struct timeval pause = {0, 10000};
            select(0, NULL, NULL, NULL, &pause);
            continue;
        }
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == ClientMessage && e.xclient.message_type == aStatus && !dropped) {
            /* Bit 0 of data.l[1] is the accept flag. Only the first status is acted on, because
               dropped is set afterwards. */
            if (!(e.xclient.data.l[1] & 1)) {
                refused = 1;
                break;
            }
            send_message(target, aDrop, (long)source, 0, CurrentTime, 0, 0);
            dropped = 1;
        } else if (e.type == ClientMessage && e.xclient.message_type == aFinished) {
            finished = 1;
        } else if (e.type == SelectionRequest) {
            XSelectionRequestEvent *r = &e.xselectionrequest;
            XEvent reply;
            memset(&reply, 0, sizeof(reply));
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = dpy;
            reply.xselection.requestor = r->requestor;
            reply.xselection.selection = r->selection;
            reply.xselection.target = r->target;
            reply.xselection.time = r->time;
            reply.xselection.property = None;
            if (r->target == aUriList && r->property != None) {
                XChangeProperty(dpy, r->requestor, r->property, aUriList, 8, PropModeReplace,
                                (unsigned char *)uris, (int)strlen(uris));
                reply.xselection.property = r->property;
            }
            XSendEvent(dpy, r->requestor, False, NoEventMask, &reply);
            XFlush(dpy);
        }
    }
    free(uris);
    XCloseDisplay(dpy);
    if (!finished) fprintf(stderr, "xdnd-drop: the window %s\n", refused ? "refused the drop" : "did not answer");
    return finished ? 0 : 1;
}
