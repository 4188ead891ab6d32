"""A small writer of uncompressed Flash movies (SWF, "FWS" signature).

Only what the sample catalogue needs: solid shapes made of straight and
curved edges, sprites, PlaceObject2 with names and matrices, frame scripts
in AVM1 byte code, and the frame loop. Standard library only.
"""

import math
import struct

TWIPS = 20  # twips per pixel

# Tag codes
END = 0
SHOW_FRAME = 1
DEFINE_SHAPE = 2
SET_BACKGROUND_COLOR = 9
DO_ACTION = 12
PLACE_OBJECT2 = 26
REMOVE_OBJECT2 = 28
DEFINE_SPRITE = 39
FILE_ATTRIBUTES = 69


class BitWriter:
    """Bit fields, most significant bit first, padded to whole bytes."""

    def __init__(self):
        self.bytes = bytearray()
        self.acc = 0
        self.count = 0

    def ub(self, nbits, value):
        if value < 0 or value >= (1 << nbits) and nbits > 0:
            raise ValueError("unsigned value %d does not fit in %d bits" % (value, nbits))
        for i in range(nbits - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.bytes.append(self.acc)
                self.acc = 0
                self.count = 0

    def sb(self, nbits, value):
        if nbits == 0:
            if value != 0:
                raise ValueError("non-zero value in zero bits")
            return
        if value < -(1 << (nbits - 1)) or value >= (1 << (nbits - 1)):
            raise ValueError("signed value %d does not fit in %d bits" % (value, nbits))
        self.ub(nbits, value & ((1 << nbits) - 1))

    def align(self):
        if self.count:
            self.acc <<= 8 - self.count
            self.bytes.append(self.acc)
            self.acc = 0
            self.count = 0

    def data(self):
        self.align()
        return bytes(self.bytes)


def signed_bits(*values):
    """Bits a signed field needs to hold every value (sign bit included)."""
    n = 1
    for v in values:
        while not (-(1 << (n - 1)) <= v < (1 << (n - 1))):
            n += 1
    return n


def rect(xmin, xmax, ymin, ymax):
    """A RECT in twips."""
    w = BitWriter()
    n = signed_bits(xmin, xmax, ymin, ymax)
    w.ub(5, n)
    for v in (xmin, xmax, ymin, ymax):
        w.sb(n, v)
    return w.data()


def matrix(x=0, y=0, scale=None, rotate_degrees=None):
    """A MATRIX translating to (x, y) pixels, optionally scaled and rotated."""
    w = BitWriter()
    sx = sy = 1.0 if scale is None else scale
    r0 = r1 = 0.0
    if rotate_degrees is not None:
        a = math.radians(rotate_degrees)
        c, s = math.cos(a), math.sin(a)
        sx, sy = sx * c, sy * c
        base = 1.0 if scale is None else scale
        r0, r1 = base * s, -base * s
    if scale is not None or rotate_degrees is not None:
        fx, fy = int(round(sx * 65536)), int(round(sy * 65536))
        w.ub(1, 1)
        n = signed_bits(fx, fy)
        w.ub(5, n)
        w.sb(n, fx)
        w.sb(n, fy)
    else:
        w.ub(1, 0)
    if rotate_degrees is not None:
        f0, f1 = int(round(r0 * 65536)), int(round(r1 * 65536))
        w.ub(1, 1)
        n = signed_bits(f0, f1)
        w.ub(5, n)
        w.sb(n, f0)
        w.sb(n, f1)
    else:
        w.ub(1, 0)
    tx, ty = int(round(x * TWIPS)), int(round(y * TWIPS))
    n = signed_bits(tx, ty) if (tx or ty) else 0
    w.ub(5, n)
    w.sb(n, tx)
    w.sb(n, ty)
    return w.data()


def tag(code, body=b""):
    if len(body) < 0x3F:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 0x3F, len(body)) + body


def rgb(color):
    return bytes(((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF))


class Shape:
    """One closed outline, drawn with one solid fill, in pixels relative to
    the shape's origin."""

    def __init__(self, color):
        self.color = color
        self.start = (0, 0)
        self.edges = []  # ("line", dx, dy) or ("curve", cdx, cdy, adx, ady) in twips
        self.points = []

    @staticmethod
    def polygon(color, points):
        s = Shape(color)
        pts = [(int(round(x * TWIPS)), int(round(y * TWIPS))) for x, y in points]
        s.start = pts[0]
        s.points = list(pts)
        cur = pts[0]
        for p in pts[1:] + [pts[0]]:
            s.edges.append(("line", p[0] - cur[0], p[1] - cur[1]))
            cur = p
        return s

    @staticmethod
    def rectangle(color, w, h):
        return Shape.polygon(color, [(-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2), (-w / 2, h / 2)])

    @staticmethod
    def star(color, outer, inner, spikes=5):
        pts = []
        for i in range(spikes * 2):
            r = outer if i % 2 == 0 else inner
            a = math.pi * i / spikes - math.pi / 2
            pts.append((r * math.cos(a), r * math.sin(a)))
        return Shape.polygon(color, pts)

    @staticmethod
    def circle(color, radius, segments=8):
        s = Shape(color)
        r = radius * TWIPS
        anchors = []
        for i in range(segments + 1):
            a = 2 * math.pi * i / segments
            anchors.append((r * math.cos(a), r * math.sin(a)))
        rc = r / math.cos(math.pi / segments)
        pos = (int(round(anchors[0][0])), int(round(anchors[0][1])))
        s.start = pos
        s.points = [pos]
        for i in range(segments):
            a = 2 * math.pi * (i + 0.5) / segments
            control = (int(round(rc * math.cos(a))), int(round(rc * math.sin(a))))
            anchor = (int(round(anchors[i + 1][0])), int(round(anchors[i + 1][1])))
            if i == segments - 1:
                anchor = s.start
            s.edges.append(("curve", control[0] - pos[0], control[1] - pos[1], anchor[0] - control[0],
                            anchor[1] - control[1]))
            s.points += [control, anchor]
            pos = anchor
        return s

    def bounds(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        return min(xs), max(xs), min(ys), max(ys)


def define_shape(shape_id, shape):
    body = bytearray(struct.pack("<H", shape_id))
    body += rect(*shape.bounds())
    body += bytes((1, 0x00)) + rgb(shape.color)  # one solid fill style
    body += bytes((0,))  # no line styles
    w = BitWriter()
    w.ub(4, 1)  # fill bits
    w.ub(4, 0)  # line bits
    # Style change: move to the start and select fill style 1 on the left side.
    w.ub(1, 0)
    w.ub(1, 0)  # new styles
    w.ub(1, 0)  # line style
    w.ub(1, 0)  # fill style 1
    w.ub(1, 1)  # fill style 0
    w.ub(1, 1)  # move to
    n = signed_bits(*shape.start)
    w.ub(5, n)
    w.sb(n, shape.start[0])
    w.sb(n, shape.start[1])
    w.ub(1, 1)  # fill style 0 = 1
    for e in shape.edges:
        if e[0] == "line":
            dx, dy = e[1], e[2]
            n = max(signed_bits(dx, dy), 2)
            w.ub(1, 1)
            w.ub(1, 1)
            w.ub(4, n - 2)
            w.ub(1, 1)  # general line
            w.sb(n, dx)
            w.sb(n, dy)
        else:
            n = max(signed_bits(*e[1:]), 2)
            w.ub(1, 1)
            w.ub(1, 0)
            w.ub(4, n - 2)
            for v in e[1:]:
                w.sb(n, v)
    w.ub(1, 0)
    w.ub(5, 0)  # end of shape
    body += w.data()
    return tag(DEFINE_SHAPE, bytes(body))


def place(depth, character=None, mtx=None, name=None, move=False):
    flags = 0
    body = bytearray()
    if move:
        flags |= 0x01
    if character is not None:
        flags |= 0x02
    if mtx is not None:
        flags |= 0x04
    if name is not None:
        flags |= 0x20
    body.append(flags)
    body += struct.pack("<H", depth)
    if character is not None:
        body += struct.pack("<H", character)
    if mtx is not None:
        body += mtx
    if name is not None:
        body += name.encode("ascii") + b"\0"
    return tag(PLACE_OBJECT2, bytes(body))


def show_frame():
    return tag(SHOW_FRAME)


def define_sprite(sprite_id, frames):
    """frames: list of lists of control tags; each frame ends with ShowFrame."""
    body = bytearray(struct.pack("<HH", sprite_id, len(frames)))
    for f in frames:
        for t in f:
            body += t
        body += show_frame()
    body += tag(END)
    return tag(DEFINE_SPRITE, bytes(body))


def do_action(actions):
    return tag(DO_ACTION, actions.code())


def movie(width, height, frame_rate, frames, background, version=8, definitions=()):
    """A whole movie. frames: list of lists of tags (ShowFrame added after each)."""
    body = bytearray(rect(0, width * TWIPS, 0, height * TWIPS))
    body += struct.pack("<HH", int(frame_rate * 256), len(frames))
    if version >= 8:
        body += tag(FILE_ATTRIBUTES, struct.pack("<I", 0))
    body += tag(SET_BACKGROUND_COLOR, rgb(background))
    for d in definitions:
        body += d
    for f in frames:
        for t in f:
            body += t
        body += show_frame()
    body += tag(END)
    return b"FWS" + bytes((version,)) + struct.pack("<I", 8 + len(body)) + bytes(body)


class Actions:
    """AVM1 byte code with forward jumps resolved by labels."""

    def __init__(self):
        self.items = []  # bytes or ("if", label) / ("jump", label) / ("label", name)

    def raw(self, code, payload=None):
        if payload is None:
            self.items.append(bytes((code,)))
        else:
            self.items.append(bytes((code,)) + struct.pack("<H", len(payload)) + payload)
        return self

    def push(self, *values):
        payload = bytearray()
        for v in values:
            if isinstance(v, bool):
                payload += bytes((5, 1 if v else 0))
            elif isinstance(v, int):
                payload += bytes((7,)) + struct.pack("<i", v)
            elif isinstance(v, float):
                payload += bytes((6,)) + struct.pack("<d", v)[4:] + struct.pack("<d", v)[:4]
            elif v is None:
                payload += bytes((2,))
            else:
                payload += bytes((0,)) + v.encode("ascii") + b"\0"
        return self.raw(0x96, bytes(payload))

    # Stack operations
    def get_variable(self):
        return self.raw(0x1C)

    def set_variable(self):
        return self.raw(0x1D)

    def get_member(self):
        return self.raw(0x4E)

    def set_member(self):
        return self.raw(0x4F)

    def call_method(self):
        return self.raw(0x52)

    def add(self):
        return self.raw(0x47)

    def subtract(self):
        return self.raw(0x0B)

    def multiply(self):
        return self.raw(0x0C)

    def less(self):
        return self.raw(0x48)

    def greater(self):
        return self.raw(0x67)

    def logical_not(self):
        return self.raw(0x12)

    def random(self):
        return self.raw(0x30)

    def pop(self):
        return self.raw(0x17)

    def goto_frame(self, index):
        return self.raw(0x81, struct.pack("<H", index))

    def play(self):
        return self.raw(0x06)

    def stop(self):
        return self.raw(0x07)

    def jump_if(self, label):
        self.items.append(("if", label))
        return self

    def jump(self, label):
        self.items.append(("jump", label))
        return self

    def label(self, name):
        self.items.append(("label", name))
        return self

    # Convenience helpers (globals live on the main timeline)
    def get(self, name):
        return self.push(name).get_variable()

    def set(self, name, build_value):
        self.push(name)
        build_value(self)
        return self.set_variable()

    def prop(self, obj, name):
        return self.get(obj).push(name).get_member()

    def set_prop(self, obj, name, build_value):
        self.get(obj).push(name)
        build_value(self)
        return self.set_member()

    def key_down(self, key_code):
        return self.push(key_code, 1, "Key").get_variable().push("isDown").call_method()

    def code(self):
        # Resolve labels: branch offsets count from the end of the branch action.
        sizes = []
        for it in self.items:
            sizes.append(len(it) if isinstance(it, bytes) else (0 if it[0] == "label" else 5))
        positions = {}
        pos = 0
        for it, size in zip(self.items, sizes):
            if isinstance(it, tuple) and it[0] == "label":
                positions[it[1]] = pos
            pos += size
        out = bytearray()
        pos = 0
        for it, size in zip(self.items, sizes):
            if isinstance(it, bytes):
                out += it
            elif it[0] in ("if", "jump"):
                offset = positions[it[1]] - (pos + size)
                out += bytes((0x9D if it[0] == "if" else 0x99,)) + struct.pack("<Hh", 2, offset)
            pos += size
        out.append(0)  # end of actions
        return bytes(out)
