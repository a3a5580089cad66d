"""Saves what the test display shows as a PNG, straight from the X server (libX11 through ctypes), for review."""
import ctypes
import ctypes.util
import os
import struct
import zlib

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.c_void_p
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


def _png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def save_display(path, width=1920, height=1080):
    """The display's top-left `width` × `height` pixels (24-bit TrueColor, as Xvfb gives) written to `path`."""
    display = _x11.XOpenDisplay(None)
    if not display:
        raise RuntimeError("no X display")
    try:
        pointer = _x11.XGetImage(display, _x11.XDefaultRootWindow(display), 0, 0, width, height, 0xFFFFFFFF, 2)
        if not pointer:
            raise RuntimeError("the X server gave no image")
        image = ctypes.cast(pointer, ctypes.POINTER(_XImage)).contents
        shot_width, shot_height, stride = image.width, image.height, image.bytes_per_line
        data = ctypes.string_at(image.data, stride * image.height)
        rows = []
        for y in range(image.height):
            line = data[y * stride:y * stride + image.width * 4]
            # BGRX little-endian pixels to RGB
            rgb = bytearray(image.width * 3)
            rgb[0::3] = line[2::4]
            rgb[1::3] = line[1::4]
            rgb[2::3] = line[0::4]
            rows.append(bytes(rgb))
        image.destroy_image(pointer)
    finally:
        _x11.XCloseDisplay(display)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(_png(shot_width, shot_height, rows))


def read_png(path):
    """The width, height and rows (RGB bytes) of a PNG that `save_display` wrote: 8-bit RGB, every row unfiltered."""
    with open(path, "rb") as png:
        data = png.read()
    width, height = struct.unpack(">II", data[16:24])
    chunks, offset = b"", 8
    while offset < len(data):
        length = struct.unpack(">I", data[offset:offset + 4])[0]
        if data[offset + 4:offset + 8] == b"IDAT":
            chunks += data[offset + 8:offset + 8 + length]
        offset += 12 + length
    raw = zlib.decompress(chunks)
    stride = width * 3 + 1
    return width, height, [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]


def png_size(path):
    """The width and height a PNG file's header gives."""
    with open(path, "rb") as png:
        head = png.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(path + " is not a PNG file")
    return struct.unpack(">II", head[16:24])
