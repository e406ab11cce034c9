#!/usr/bin/python3
"""first_map.py CMD [ARG...]: starts CMD on the X server named by DISPLAY and prints the seconds from
its start to the first top-level window mapped (the root window's first MapNotify after the start,
which with a window manager is the frame it maps around the client). Ends CMD then."""
import ctypes as C
import os
import select
import signal
import subprocess
import sys
import time

X = C.CDLL('libX11.so.6')
vp, ul = C.c_void_p, C.c_ulong
X.XOpenDisplay.restype, X.XOpenDisplay.argtypes = vp, [C.c_char_p]
X.XDefaultRootWindow.restype, X.XDefaultRootWindow.argtypes = ul, [vp]
X.XSelectInput.argtypes = [vp, ul, C.c_long]
X.XSync.argtypes = [vp, C.c_int]
X.XPending.argtypes = [vp]
X.XNextEvent.argtypes = [vp, vp]
X.XConnectionNumber.argtypes = [vp]
MAP_NOTIFY, SUBSTRUCTURE_NOTIFY_MASK = 19, 1 << 19

if len(sys.argv) < 2:
    sys.exit(__doc__)
d = X.XOpenDisplay(None)
if not d:
    sys.exit('first_map.py: cannot open display %r' % os.environ.get('DISPLAY'))
X.XSelectInput(d, X.XDefaultRootWindow(d), SUBSTRUCTURE_NOTIFY_MASK)
X.XSync(d, 1)
event = C.create_string_buffer(192)
start = time.monotonic()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
mapped = None
while mapped is None and time.monotonic() - start < 30 and child.poll() is None:
    while X.XPending(d):
        X.XNextEvent(d, event)
        if C.cast(event, C.POINTER(C.c_int))[0] == MAP_NOTIFY:
            mapped = time.monotonic() - start
            break
    if mapped is None:
        select.select([X.XConnectionNumber(d)], [], [], 0.05)
child.send_signal(signal.SIGTERM)
try:
    child.wait(5)
except subprocess.TimeoutExpired:
    child.kill()
if mapped is None:
    sys.exit('first_map.py: %s mapped no window within 30 s' % sys.argv[1])
print('%.4f' % mapped)
