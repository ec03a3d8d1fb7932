# Counts the pixels of an 8-bit RGB or RGBA PNG: those unlike the top-left (background) pixel,
# and the clearly red and clearly green ones. Prints "SIZE w h", "OTHER n", "RED n", "GREEN n";
# then, for each further argument FROM:TO (a range of pixel columns), "COLUMN i other red green".
import struct
import sys
import zlib

data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
at, idat = 8, b""
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
    elif kind == b"IDAT":
        idat += body
    at += 12 + length
assert depth == 8 and colour_type in (2, 6) and interlace == 0, "unsupported PNG"
channels = 4 if colour_type == 6 else 3
raw = zlib.decompress(idat)
stride = width * channels
rows, previous, at = [], bytearray(stride), 0
for _ in range(height):
    kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
    at += 1 + stride
    for i in range(stride):
        a = line[i - channels] if i >= channels else 0
        b = previous[i]
        c = previous[i - channels] if i >= channels else 0
        if kind == 1:
            line[i] = (line[i] + a) & 255
        elif kind == 2:
            line[i] = (line[i] + b) & 255
        elif kind == 3:
            line[i] = (line[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    previous = line
background = tuple(rows[0][0:3])
ranges = [(0, width)] + [tuple(int(x) for x in a.split(":")) for a in sys.argv[2:]]
counts = [[0, 0, 0] for _ in ranges]
for line in rows:
    for x in range(0, stride, channels):
        r, g, b = line[x], line[x + 1], line[x + 2]
        kinds = ((r, g, b) != background, r > 180 and g < 90 and b < 90, g > 180 and r < 90 and b < 90)
        for i, (low, high) in enumerate(ranges):
            if low <= x // channels < high:
                for k in range(3):
                    counts[i][k] += kinds[k]
print("SIZE", width, height)
print("OTHER", counts[0][0])
print("RED", counts[0][1])
print("GREEN", counts[0][2])
for i, (other, red, green) in enumerate(counts[1:]):
    print("COLUMN", i + 1, other, red, green)
