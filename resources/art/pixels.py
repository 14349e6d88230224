"""Small image helpers for the panel art: PNG read/write, BMP write and read.

Only the standard library is used, so the art pipeline needs nothing beyond
python3 and the SVG renderer.
"""

import struct
import zlib


class Image:
    """An RGBA image with 8-bit channels, stored row by row from the top."""

    def __init__(self, width, height, fill=(0, 0, 0, 255)):
        self.width = width
        self.height = height
        self.px = [list(fill) for _ in range(width * height)]

    def get(self, x, y):
        return self.px[y * self.width + x]

    def put(self, x, y, rgba):
        self.px[y * self.width + x] = list(rgba)

    def crop(self, x, y, w, h):
        out = Image(w, h)
        for j in range(h):
            for i in range(w):
                out.put(i, j, self.get(x + i, y + j))
        return out

    def paste(self, src, dx, dy, sx=0, sy=0, w=None, h=None, key=None):
        """Copy a part of src to (dx, dy); with a key colour, key pixels are skipped."""
        w = src.width - sx if w is None else w
        h = src.height - sy if h is None else h
        for j in range(h):
            ty = dy + j
            if ty < 0 or ty >= self.height or sy + j >= src.height:
                continue
            for i in range(w):
                tx = dx + i
                if tx < 0 or tx >= self.width or sx + i >= src.width:
                    continue
                p = src.get(sx + i, sy + j)
                if key is not None and tuple(p[:3]) == key:
                    continue
                self.put(tx, ty, p)

    def over(self, src, dx=0, dy=0):
        """Alpha-composite src over this image at (dx, dy)."""
        for j in range(src.height):
            for i in range(src.width):
                tx, ty = dx + i, dy + j
                if not (0 <= tx < self.width and 0 <= ty < self.height):
                    continue
                s = src.get(i, j)
                a = s[3]
                if a == 0:
                    continue
                d = self.get(tx, ty)
                self.put(tx, ty, [(s[k] * a + d[k] * (255 - a) + 127) // 255 for k in range(3)] + [255])

    def scaled(self, factor):
        out = Image(self.width * factor, self.height * factor)
        for y in range(out.height):
            for x in range(out.width):
                out.px[y * out.width + x] = self.px[(y // factor) * self.width + x // factor]
        return out


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """Reads an 8-bit RGB or RGBA, non-interlaced PNG (what the SVG renderer writes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: unsupported PNG layout")
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    img = Image(width, height)
    prev = bytearray(stride)
    pos = 0
    for y in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1 : pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                line[i] = (line[i] + _paeth(a, b, c)) & 255
        for x in range(width):
            p = line[x * bpp : x * bpp + bpp]
            img.px[y * width + x] = [p[0], p[1], p[2], p[3] if bpp == 4 else 255]
        prev = line
    return img


def write_png(img, path):
    raw = bytearray()
    for y in range(img.height):
        raw.append(0)
        for x in range(img.width):
            raw.extend(img.get(x, y)[:3])

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", img.width, img.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def write_bmp(img, path):
    """Writes a 24-bit BI_RGB bottom-up BMP, rows padded to 4 bytes."""
    row = (img.width * 3 + 3) & ~3
    size = row * img.height
    out = bytearray()
    out += struct.pack("<2sIHHI", b"BM", 54 + size, 0, 0, 54)
    out += struct.pack("<IiiHHIIiiII", 40, img.width, img.height, 1, 24, 0, size, 2835, 2835, 0, 0)
    for y in range(img.height - 1, -1, -1):
        line = bytearray()
        for x in range(img.width):
            r, g, b = img.get(x, y)[:3]
            line += bytes((b, g, r))
        line += bytes(row - len(line))
        out += line
    with open(path, "wb") as f:
        f.write(out)


def read_bmp(path):
    """Reads back a BMP written by write_bmp; raises ValueError for anything else."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 54 or data[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP file")
    file_size, offset = struct.unpack("<I4xI", data[2:14])
    (hsize, width, height, planes, bits, compression, image_size) = struct.unpack(
        "<IiiHHII", data[14:38]
    )
    if hsize != 40 or planes != 1 or bits != 24 or compression != 0:
        raise ValueError(f"{path}: not a 24-bit uncompressed BMP")
    if height <= 0:
        raise ValueError(f"{path}: rows are not stored bottom-up")
    row = (width * 3 + 3) & ~3
    if file_size != len(data) or offset + row * height != len(data):
        raise ValueError(f"{path}: size fields do not match the file")
    img = Image(width, height)
    for y in range(height):
        base = offset + (height - 1 - y) * row
        for x in range(width):
            b, g, r = data[base + 3 * x : base + 3 * x + 3]
            img.px[y * width + x] = [r, g, b, 255]
    return img
