#!/usr/bin/env python3
"""Writes the program's icon: a blue rounded square with a white Z, in the sizes 16 to 256,
32-bit colour. Standard library only, so the build needs nothing more."""
import struct
import sys

SIZES = (16, 32, 48, 64, 128, 256)
TOP, BOTTOM = (0x2F, 0x6B, 0xFF), (0x1B, 0x3F, 0xA6)  # the primary blue, darkening downwards
SAMPLES = 4  # per side, for smooth edges


def inside_square(x, y):
    r, lo, hi = 0.18, 0.04, 0.96
    cx, cy = min(max(x, lo + r), hi - r), min(max(y, lo + r), hi - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and lo <= x <= hi and lo <= y <= hi


def inside_z(x, y):
    left, right, top, bottom, bar = 0.27, 0.73, 0.25, 0.75, 0.11
    if not (left <= x <= right and top <= y <= bottom):
        return False
    if y <= top + bar or y >= bottom - bar:
        return True
    # The diagonal from the top bar's right end to the bottom bar's left end.
    t = (y - top) / (bottom - top)
    centre = right - t * (right - left)
    return abs(x - centre) <= bar * 0.75


def pixels(size):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            square = z = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x, y = (px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size
                    if inside_square(x, y):
                        square += 1
                        z += inside_z(x, y)
            n = SAMPLES * SAMPLES
            t = py / max(size - 1, 1)
            base = [TOP[i] + (BOTTOM[i] - TOP[i]) * t for i in range(3)]
            mix = z / square if square else 0
            r, g, b = (round(c + (255 - c) * mix) for c in base)
            row += bytes((b, g, r, round(255 * square / n)))
        rows.append(bytes(row))
    return rows


def dib(size):
    rows = pixels(size)
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, size * size * 4 + mask_row * size, 0, 0, 0, 0)
    return header + b"".join(reversed(rows)) + bytes(mask_row * size)


def main(path):
    images = [dib(s) for s in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        side = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
