"""A few Xlib calls through ctypes, for the window tests: find a window by
the start of its title, read its pixels, ask it to close."""
import ctypes, ctypes.util, time

_x = ctypes.CDLL(ctypes.util.find_library('X11') or 'libX11.so.6')
Window = ctypes.c_ulong

class XImage(ctypes.Structure):
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int),
                ('format', ctypes.c_int), ('data', ctypes.POINTER(ctypes.c_ubyte)),
                ('byte_order', ctypes.c_int), ('bitmap_unit', ctypes.c_int),
                ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int),
                ('depth', ctypes.c_int), ('bytes_per_line', ctypes.c_int),
                ('bits_per_pixel', ctypes.c_int), ('red_mask', ctypes.c_ulong),
                ('green_mask', ctypes.c_ulong), ('blue_mask', ctypes.c_ulong)]

class XWindowAttributes(ctypes.Structure):
    _fields_ = [('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int),
                ('height', ctypes.c_int), ('border_width', ctypes.c_int), ('depth', ctypes.c_int),
                ('rest', ctypes.c_byte * 256)]

class XClientMessageEvent(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', Window), ('message_type', ctypes.c_ulong),
                ('format', ctypes.c_int), ('data', ctypes.c_long * 5), ('pad', ctypes.c_byte * 96)]

_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XDefaultRootWindow.restype = Window
_x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                          ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
_x.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
_x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
_x.XGetImage.restype = ctypes.POINTER(XImage)
_x.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                         ctypes.c_ulong, ctypes.c_int]
_x.XDestroyImage = None
_x.XInternAtom.restype = ctypes.c_ulong
_x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
_x.XFlush.argtypes = [ctypes.c_void_p]
_x.XFree.argtypes = [ctypes.c_void_p]
_x.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(Window)]

# A window of an earlier run may vanish while find_window walks the tree;
# Xlib's own handler would end the test on the error that follows.  Calls
# report failure by their results instead.
_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_errors = _ErrorHandler(lambda display, event: 0)
_x.XSetErrorHandler.argtypes = [_ErrorHandler]
_x.XSetErrorHandler.restype = ctypes.c_void_p

class Display:
    def __init__(self, name):
        self.d = _x.XOpenDisplay(name.encode())
        if not self.d:
            raise RuntimeError('cannot open display ' + name)
        _x.XSetErrorHandler(_ignore_errors)

    def close(self):
        _x.XCloseDisplay(self.d)

    def find_window(self, title_start):
        """The first window whose title starts with title_start, or None."""
        todo = [_x.XDefaultRootWindow(self.d)]
        while todo:
            w = todo.pop()
            name = ctypes.c_char_p()
            if _x.XFetchName(self.d, w, ctypes.byref(name)) and name.value:
                found = name.value.decode('latin-1').startswith(title_start)
                _x.XFree(name)
                if found:
                    return w
            root, parent = Window(), Window()
            children = ctypes.POINTER(Window)()
            n = ctypes.c_uint()
            if _x.XQueryTree(self.d, w, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                             ctypes.byref(n)):
                todo.extend(children[i] for i in range(n.value))
                if children:
                    _x.XFree(children)
        return None

    def title(self, window):
        """The window's title."""
        name = ctypes.c_char_p()
        if not _x.XFetchName(self.d, window, ctypes.byref(name)) or not name.value:
            return ''
        t = name.value.decode('latin-1')
        _x.XFree(name)
        return t

    def capture(self, window):
        """(width, height, rows of (r, g, b)) of the window's contents."""
        a = XWindowAttributes()
        _x.XGetWindowAttributes(self.d, window, ctypes.byref(a))
        img = _x.XGetImage(self.d, window, 0, 0, a.width, a.height, 0xFFFFFFFF, 2)  # ZPixmap
        if not img:
            return None
        im = img.contents
        bpl, step = im.bytes_per_line, im.bits_per_pixel // 8
        raw = ctypes.string_at(im.data, bpl * im.height)
        rows = [[(raw[y * bpl + x * step + 2], raw[y * bpl + x * step + 1], raw[y * bpl + x * step])
                 for x in range(im.width)] for y in range(im.height)]
        w, h = im.width, im.height
        _x.XFree(im.data)
        _x.XFree(img)
        return w, h, rows

    def origin(self, window):
        """Where the window's top-left pixel is on the screen."""
        x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
        _x.XTranslateCoordinates(self.d, window, _x.XDefaultRootWindow(self.d), 0, 0, ctypes.byref(x),
                                 ctypes.byref(y), ctypes.byref(child))
        return x.value, y.value

    def ask_to_close(self, window):
        """What a window manager sends when the user closes the window."""
        e = XClientMessageEvent()
        e.type = 33  # ClientMessage
        e.window = window
        e.message_type = _x.XInternAtom(self.d, b'WM_PROTOCOLS', 0)
        e.format = 32
        e.data[0] = _x.XInternAtom(self.d, b'WM_DELETE_WINDOW', 0)
        _x.XSendEvent(self.d, window, 0, 0, ctypes.byref(e))
        _x.XFlush(self.d)

_xtst = ctypes.CDLL(ctypes.util.find_library('Xtst') or 'libXtst.so.6')
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_x.XStringToKeysym.restype = ctypes.c_ulong
_x.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x.XKeysymToKeycode.restype = ctypes.c_ubyte
_x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x.XSetInputFocus.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_ulong]
_x.XRaiseWindow.argtypes = [ctypes.c_void_p, Window]

def _keycode(d, name):
    code = _x.XKeysymToKeycode(d, _x.XStringToKeysym(name.encode()))
    if not code:
        raise ValueError('no key for ' + name)
    return code

def press_keys(display, window, chords, hold=0.0):
    """Presses keys as a person would, on the X server's keyboard: each
    chord is X key names joined by '+', the last the key, the others held.
    Like a person's, the presses are some milliseconds apart (SDL reads the
    modifiers' state from the server, which a burst of events outruns);
    `hold` keeps each chord down that many seconds."""
    d = display.d
    _x.XRaiseWindow(d, window)
    _x.XSetInputFocus(d, window, 2, 0)  # RevertToParent, CurrentTime
    _x.XSync(d, 0)
    time.sleep(0.2)  # SDL takes the keyboard's state when the focus comes
    for chord in chords:
        names = chord.split('+')
        codes = [_keycode(d, n) for n in names]
        for c in codes:
            _xtst.XTestFakeKeyEvent(d, c, 1, 0)
            _x.XSync(d, 0)
            time.sleep(0.02)
        time.sleep(hold)
        for c in reversed(codes):
            _xtst.XTestFakeKeyEvent(d, c, 0, 0)
            _x.XSync(d, 0)
            time.sleep(0.02)

def move_pointer(display, x, y):
    """The X pointer to (x, y) of the screen."""
    _xtst.XTestFakeMotionEvent(display.d, -1, x, y, 0)
    _x.XSync(display.d, 0)

def click(display, button):
    """A press and, a moment later, the release of a pointer button (1 left)."""
    for down in (1, 0):
        _xtst.XTestFakeButtonEvent(display.d, button, down, 0)
        _x.XSync(display.d, 0)
        time.sleep(0.1)
