#!/usr/bin/python3
"""xwin.py: small jobs on the X server named by DISPLAY, through libX11 (ctypes) and Pillow.
  xwin.py windows          mapped top-level windows, bottom to top, tab-separated:
                           id x y w h flags class title (geometry of the client window itself)
  xwin.py shot FILE.png    the root window, as the screen shows it
  xwin.py root '#rrggbb'   paints the root window and publishes the pixmap as _XROOTPMAP_ID,
                           which compositors such as picom draw as the desktop
  xwin.py desktop '#rrggbb'  maps a full-screen window of type _NET_WM_WINDOW_TYPE_DESKTOP and
                           keeps it open, for window managers that draw no background
  xwin.py owned SELECTION  exits 0 if some client owns SELECTION (WM_S0, _NET_WM_CM_S0, ...)
  xwin.py close ID         asks window ID to close, as a window manager's close button does
                           (WM_DELETE_WINDOW), for desktops where a test has no pointer
"""
import ctypes as C
import os
import sys

X = C.CDLL('libX11.so.6')
ul, vp = C.c_ulong, C.c_void_p
for name, res, args in [
        ('XOpenDisplay', vp, [C.c_char_p]), ('XDefaultRootWindow', ul, [vp]), ('XInternAtom', ul, [vp, C.c_char_p, C.c_int]),
        ('XQueryTree', C.c_int, [vp, ul, C.POINTER(ul), C.POINTER(ul), C.POINTER(C.POINTER(ul)), C.POINTER(C.c_uint)]),
        ('XGetWindowProperty', C.c_int, [vp, ul, ul, C.c_long, C.c_long, C.c_int, ul, C.POINTER(ul), C.POINTER(C.c_int),
                                        C.POINTER(ul), C.POINTER(ul), C.POINTER(C.c_void_p)]),
        ('XTranslateCoordinates', C.c_int, [vp, ul, ul, C.c_int, C.c_int, C.POINTER(C.c_int), C.POINTER(C.c_int), C.POINTER(ul)]),
        ('XGetSelectionOwner', ul, [vp, ul]), ('XFree', C.c_int, [vp]), ('XDefaultScreen', C.c_int, [vp]),
        ('XDisplayWidth', C.c_int, [vp, C.c_int]), ('XDisplayHeight', C.c_int, [vp, C.c_int]), ('XDefaultDepth', C.c_int, [vp, C.c_int]),
        ('XCreatePixmap', ul, [vp, ul, C.c_uint, C.c_uint, C.c_uint]), ('XCreateGC', vp, [vp, ul, ul, vp]),
        ('XSetForeground', C.c_int, [vp, vp, ul]), ('XFillRectangle', C.c_int, [vp, ul, vp, C.c_int, C.c_int, C.c_uint, C.c_uint]),
        ('XSetWindowBackgroundPixmap', C.c_int, [vp, ul, ul]), ('XClearWindow', C.c_int, [vp, ul]),
        ('XChangeProperty', C.c_int, [vp, ul, ul, ul, C.c_int, C.c_int, C.c_void_p, C.c_int]),
        ('XSetCloseDownMode', C.c_int, [vp, C.c_int]), ('XCloseDisplay', C.c_int, [vp]), ('XMapWindow', C.c_int, [vp, ul]),
        ('XCreateSimpleWindow', ul, [vp, ul, C.c_int, C.c_int, C.c_uint, C.c_uint, C.c_uint, ul, ul]),
        ('XNextEvent', C.c_int, [vp, vp]), ('XSync', C.c_int, [vp, C.c_int]),
        ('XSendEvent', C.c_int, [vp, ul, C.c_int, C.c_long, vp])]:
    getattr(X, name).restype, getattr(X, name).argtypes = res, args


class Attrs(C.Structure):  # XWindowAttributes
    _fields_ = [('x', C.c_int), ('y', C.c_int), ('width', C.c_int), ('height', C.c_int), ('border_width', C.c_int),
                ('depth', C.c_int), ('visual', vp), ('root', ul), ('c_class', C.c_int), ('bit_gravity', C.c_int),
                ('win_gravity', C.c_int), ('backing_store', C.c_int), ('backing_planes', ul), ('backing_pixel', ul),
                ('save_under', C.c_int), ('colormap', ul), ('map_installed', C.c_int), ('map_state', C.c_int),
                ('all_event_masks', C.c_long), ('your_event_mask', C.c_long), ('do_not_propagate_mask', C.c_long),
                ('override_redirect', C.c_int), ('screen', vp)]


X.XGetWindowAttributes.argtypes = [vp, ul, C.POINTER(Attrs)]
ERRORS = C.CFUNCTYPE(C.c_int, vp, vp)(lambda d, e: 0)  # windows may vanish while we look: ignore BadWindow
X.XSetErrorHandler(ERRORS)
d = X.XOpenDisplay(None)
if not d:
    sys.exit('xwin.py: cannot open display %r' % os.environ.get('DISPLAY'))
root = X.XDefaultRootWindow(d)
atom = lambda name: X.XInternAtom(d, name.encode(), 0)


def prop(w, name):
    """(format, value): a list of ints for 32-bit properties, bytes otherwise; (0, None) if absent."""
    t, fmt, n, after, data = ul(), C.c_int(), ul(), ul(), C.c_void_p()
    if X.XGetWindowProperty(d, w, atom(name), 0, 65536, 0, 0, t, fmt, n, after, data) != 0 or not data.value:
        return 0, None
    v = list(C.cast(data, C.POINTER(ul))[:n.value]) if fmt.value == 32 else C.string_at(data, n.value * fmt.value // 8)
    X.XFree(data)
    return fmt.value, v


def children(w):
    r, p, kids, n = ul(), ul(), C.POINTER(ul)(), C.c_uint()
    if not X.XQueryTree(d, w, r, p, kids, n):
        return []
    out = list(kids[:n.value]) if n.value else []
    if kids:
        X.XFree(kids)
    return out  # bottom to top


def client(w):
    """The window below a window manager's frame that carries WM_STATE (depth first), or None."""
    if prop(w, 'WM_STATE')[1] is not None:
        return w
    for c in children(w):
        found = client(c)
        if found:
            return found
    return None


def windows():
    active = (prop(root, '_NET_ACTIVE_WINDOW')[1] or [0])[0]
    types = {atom('_NET_WM_WINDOW_TYPE_' + t): t.lower() for t in
             ('DESKTOP', 'DOCK', 'TOOLBAR', 'MENU', 'UTILITY', 'SPLASH', 'DIALOG', 'DROPDOWN_MENU', 'POPUP_MENU',
              'TOOLTIP', 'NOTIFICATION')}
    for top in children(root):
        a = Attrs()
        if not X.XGetWindowAttributes(d, top, a) or a.map_state != 2 or a.c_class == 2:  # IsViewable, not InputOnly
            continue
        w = client(top) or top
        X.XGetWindowAttributes(d, w, a)
        x, y, dummy = C.c_int(), C.c_int(), ul()
        X.XTranslateCoordinates(d, w, root, 0, 0, x, y, dummy)
        flags = ['x11'] + (['override'] if a.override_redirect else [])
        state = prop(w, '_NET_WM_STATE')[1] or []
        flags += [n for n in ('above', 'below', 'fullscreen', 'hidden') if atom('_NET_WM_STATE_' + n.upper()) in state]
        flags += [types[t] for t in prop(w, '_NET_WM_WINDOW_TYPE')[1] or [] if t in types][:1]
        flags += ['focused'] if w == active else []
        title = prop(w, '_NET_WM_NAME')[1] or prop(w, 'WM_NAME')[1] or b''
        cls = (prop(w, 'WM_CLASS')[1] or b'').split(b'\0')
        print('0x%x\t%d\t%d\t%d\t%d\t%s\t%s\t%s' % (w, x.value, y.value, a.width, a.height, ','.join(flags),
              cls[1].decode(errors='replace') if len(cls) > 1 else '', title.decode(errors='replace')))


def pixel(colour):
    return int(colour.lstrip('#'), 16)  # TrueColor 24 bit: 0xRRGGBB


def paint_root(colour):
    s = X.XDefaultScreen(d)
    w, h = X.XDisplayWidth(d, s), X.XDisplayHeight(d, s)
    pm = X.XCreatePixmap(d, root, w, h, X.XDefaultDepth(d, s))
    gc = X.XCreateGC(d, pm, 0, None)
    X.XSetForeground(d, gc, pixel(colour))
    X.XFillRectangle(d, pm, gc, 0, 0, w, h)
    X.XSetWindowBackgroundPixmap(d, root, pm)
    X.XClearWindow(d, root)
    for name in ('_XROOTPMAP_ID', 'ESETROOT_PMAP_ID'):
        X.XChangeProperty(d, root, atom(name), 20, 32, 0, C.byref(ul(pm)), 1)  # XA_PIXMAP, PropModeReplace
    X.XSetCloseDownMode(d, 1)  # RetainPermanent: the pixmap outlives this client
    X.XCloseDisplay(d)


def desktop_window(colour):
    s = X.XDefaultScreen(d)
    w = X.XCreateSimpleWindow(d, root, 0, 0, X.XDisplayWidth(d, s), X.XDisplayHeight(d, s), 0, 0, pixel(colour))
    X.XChangeProperty(d, w, atom('_NET_WM_WINDOW_TYPE'), 4, 32, 0, C.byref(ul(atom('_NET_WM_WINDOW_TYPE_DESKTOP'))), 1)
    for name, text in (('WM_NAME', b'desktop'), ('WM_CLASS', b'desktop\0Desktop\0')):
        X.XChangeProperty(d, w, atom(name), 31, 8, 0, text, len(text))  # XA_STRING
    X.XMapWindow(d, w)
    X.XSync(d, 0)
    event = C.create_string_buffer(192)
    while True:  # the server paints the background pixel; events only need reading
        X.XNextEvent(d, event)


class ClientMessage(C.Structure):  # XClientMessageEvent, format 32
    _fields_ = [('type', C.c_int), ('serial', ul), ('send_event', C.c_int), ('display', vp), ('window', ul),
                ('message_type', ul), ('format', C.c_int), ('data', C.c_long * 5), ('pad', C.c_char * 96)]


def close(w):
    e = ClientMessage(type=33, window=w, message_type=atom('WM_PROTOCOLS'), format=32)  # ClientMessage
    e.data[0], e.data[1] = atom('WM_DELETE_WINDOW'), 0  # CurrentTime
    X.XSendEvent(d, w, 0, 0, C.byref(e))
    X.XSync(d, 0)


def shot(path):
    from PIL import ImageGrab
    ImageGrab.grab(xdisplay=os.environ['DISPLAY']).convert('RGB').save(path)


cmd, args = (sys.argv[1], sys.argv[2:]) if len(sys.argv) > 1 else ('', [])
if cmd == 'windows':
    windows()
elif cmd == 'shot' and len(args) == 1:
    shot(args[0])
elif cmd == 'root' and len(args) == 1:
    paint_root(args[0])
elif cmd == 'desktop' and len(args) == 1:
    desktop_window(args[0])
elif cmd == 'close' and len(args) == 1:
    close(int(args[0], 0))
elif cmd == 'owned' and len(args) == 1:
    sys.exit(0 if X.XGetSelectionOwner(d, atom(args[0])) else 1)
else:
    sys.exit(__doc__)
