#!/usr/bin/env python3
"""Prints a Windows version resource (read from standard input) as name=value lines, with the
fixed file and product versions, so that a shell script can check them."""
import struct
import sys


def nodes(data, offset, end):
    """Walks the VS_VERSIONINFO tree: (key, value bytes, value type) for every node."""
    while offset + 6 <= end:
        length, value_length, kind = struct.unpack_from("<HHH", data, offset)
        if length == 0:
            break
        key_end = offset + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[offset + 6:key_end].decode("utf-16-le")
        value = (key_end + 2 + 3) & ~3
        size = value_length * 2 if kind == 1 else value_length
        yield key, data[value:value + size], kind
        children = (value + size + 3) & ~3
        yield from nodes(data, children, offset + length)
        offset = (offset + length + 3) & ~3


def main():
    data = sys.stdin.buffer.read()
    for key, value, kind in nodes(data, 0, len(data)):
        if key == "VS_VERSION_INFO" and len(value) >= 52:
            sig, _, fms, fls, pms, pls = struct.unpack_from("<IIIIII", value)
            assert sig == 0xFEEF04BD, "not a fixed file info"
            print(f"fixed file version={fms >> 16}.{fms & 0xFFFF}.{fls >> 16}.{fls & 0xFFFF}")
            print(f"fixed product version={pms >> 16}.{pms & 0xFFFF}.{pls >> 16}.{pls & 0xFFFF}")
        elif kind == 1 and value:
            print(f"{key}={value.decode('utf-16-le').rstrip(chr(0))}")


if __name__ == "__main__":
    main()
