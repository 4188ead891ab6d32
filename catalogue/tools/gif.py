"""A small GIF89a writer (one image, global colour table, LZW). Standard
library only."""

import struct


def _lzw(indices, min_code_size):
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    acc = 0
    nacc = 0

    def emit(code, size):
        nonlocal acc, nacc
        acc |= code << nacc
        nacc += size
        while nacc >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nacc -= 8

    def fresh():
        return {bytes((i,)): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, size = fresh()
    emit(clear, size)
    word = b""
    for value in indices:
        candidate = word + bytes((value,))
        if candidate in table:
            word = candidate
            continue
        emit(table[word], size)
        if next_code < 4096:
            table[candidate] = next_code
            # The decoder widens its codes once it has assigned the code that
            # no longer fits; it runs one entry behind the encoder.
            if next_code == (1 << size) and size < 12:
                size += 1
            next_code += 1
        else:
            emit(clear, size)
            table, next_code, size = fresh()
        word = bytes((value,))
    if word:
        emit(table[word], size)
    emit(end, size)
    if nacc:
        out.append(acc & 0xFF)
    return bytes(out)


def write(width, height, palette, indices):
    """palette: list of 0xRRGGBB (padded to a power of two, at least 4);
    indices: one palette index per pixel, row by row."""
    if len(indices) != width * height:
        raise ValueError("pixel count does not match the size")
    bits = 2
    while (1 << bits) < len(palette):
        bits += 1
    colours = list(palette) + [0] * ((1 << bits) - len(palette))
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0x80 | ((bits - 1) << 4) | (bits - 1), 0, 0)
    for c in colours:
        data += bytes(((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF))
    data += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    data.append(bits)
    packed = _lzw(indices, bits)
    for i in range(0, len(packed), 255):
        block = packed[i:i + 255]
        data.append(len(block))
        data += block
    data += b"\x00\x3B"
    return bytes(data)


def decode_pixels(gif):
    """Decodes the first image back to its indices (used to check the writer)."""
    pos = 13
    flags = gif[10]
    if flags & 0x80:
        pos += 3 * (1 << ((flags & 7) + 1))
    assert gif[pos] == 0x2C
    width, height = struct.unpack("<HH", gif[pos + 5:pos + 9])
    pos += 10
    min_size = gif[pos]
    pos += 1
    packed = bytearray()
    while gif[pos]:
        packed += gif[pos + 1:pos + 1 + gif[pos]]
        pos += 1 + gif[pos]
    clear = 1 << min_size
    end = clear + 1
    bitpos = 0
    size = min_size + 1
    table = [bytes((i,)) for i in range(clear)] + [b"", b""]
    prev = None
    out = bytearray()
    while True:
        code = 0
        for b in range(size):
            bit = (packed[(bitpos + b) >> 3] >> ((bitpos + b) & 7)) & 1
            code |= bit << b
        bitpos += size
        if code == clear:
            table = [bytes((i,)) for i in range(clear)] + [b"", b""]
            size = min_size + 1
            prev = None
            continue
        if code == end:
            break
        if code < len(table):
            entry = table[code]
            if prev is not None:
                table.append(prev + entry[:1])
        else:
            entry = prev + prev[:1]
            table.append(entry)
        out += entry
        prev = entry
        if len(table) == (1 << size) and size < 12:
            size += 1
    return width, height, bytes(out)
