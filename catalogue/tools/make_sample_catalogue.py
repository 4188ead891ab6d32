#!/usr/bin/env python3
"""Makes the sample catalogue folder served by quillmoor-catalogue.

Reads the sample game list (UTF-8, id|category|plays|date|movie|name|
description) and writes, below the output folder:

  games.txt            the server's game list (id|category|plays|date|name)
  text/N.txt           the description, a small HTML fragment in GBK
  falshimg/N.gif       the picture
  game/N.swf           the movie, made by swf.py
  searver.js           the mirror list followed by script text
  rivgame/<setup>      the setup package (a harmless shell script)

Standard library only.
"""

import argparse
import math
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gif  # noqa: E402
import swf  # noqa: E402

CATEGORIES = ["动作类", "休闲类", "射击类", "体育类", "敏捷类", "益智类", "搞笑类", "冒险类", "棋牌类", "策略类",
              "经营类", "儿童类", "双人类"]

CONTROLS = {
    "move": "方向键移动小球，碰到星星即可收集。",
    "catch": "左右方向键移动挡板，接住落下的小球。",
    "jump": "空格键或上方向键起跳，躲开迎面而来的障碍。",
}

WIDTH, HEIGHT = 550, 400
PALETTE = [0xFE9208, 0x3A86FF, 0x8338EC, 0xFF006E, 0x06D6A0, 0xFFBE0B, 0xEF476F, 0x118AB2, 0x2EC4B6, 0xE71D36]


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def html_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


# ----------------------------------------------------------------- movies


def shapes_movie(style):
    """Moving shapes: a few outlines drifting on sine paths and turning."""
    count = 3 + style % 4
    frames_total = 48
    defs = []
    for i in range(count):
        colour = PALETTE[(style + i) % len(PALETTE)]
        kind = (style + i) % 3
        if kind == 0:
            shape = swf.Shape.circle(colour, 18 + 6 * (i % 3))
        elif kind == 1:
            shape = swf.Shape.rectangle(colour, 40 + 8 * (i % 2), 30 + 6 * (i % 3))
        else:
            shape = swf.Shape.star(colour, 30, 13)
        defs.append(swf.define_shape(i + 1, shape))
    frames = []
    for f in range(frames_total):
        t = 2 * math.pi * f / frames_total
        tags = []
        for i in range(count):
            phase = i * 2 * math.pi / count
            x = WIDTH / 2 + (170 - 20 * (i % 2)) * math.cos(t + phase)
            y = HEIGHT / 2 + (120 - 15 * (i % 3)) * math.sin(2 * t + phase)
            mtx = swf.matrix(x, y, rotate_degrees=(f * 7.5 * (1 + i % 2)) % 360)
            if f == 0:
                tags.append(swf.place(i + 1, character=i + 1, mtx=mtx))
            else:
                tags.append(swf.place(i + 1, mtx=mtx, move=True))
        frames.append(tags)
    background = [0xFFF4E0, 0xEAF4FF, 0xF1FFF0, 0xFFF0F6][style % 4]
    return swf.movie(WIDTH, HEIGHT, 24, frames, background, definitions=defs)


def sprite_of(sprite_id, shape_id):
    return swf.define_sprite(sprite_id, [[swf.place(1, character=shape_id, mtx=swf.matrix(0, 0))]])


def clamp(a, obj, axis, low, high):
    """obj.axis stays within low..high."""
    lab = "clamp_%s_%s" % (obj, axis)
    a.prop(obj, axis).push(low).less().logical_not().jump_if(lab + "_lo")
    a.set_prop(obj, axis, lambda b: b.push(low))
    a.label(lab + "_lo")
    a.prop(obj, axis).push(high).greater().logical_not().jump_if(lab + "_hi")
    a.set_prop(obj, axis, lambda b: b.push(high))
    a.label(lab + "_hi")


def arrow_moves(a, obj, keys, step):
    for code, axis, sign in keys:
        lab = "key_%d" % code
        a.key_down(code).logical_not().jump_if(lab)
        a.set_prop(obj, axis, lambda b, axis=axis, sign=sign: b.prop(obj, axis).push(sign * step).add())
        a.label(lab)


def score_up(a, amount, limit):
    a.set_prop("s", "_xscale", lambda b: b.prop("s", "_xscale").push(amount).add())
    a.prop("s", "_xscale").push(limit).greater().logical_not().jump_if("score_ok")
    a.set_prop("s", "_xscale", lambda b: b.push(100))
    a.label("score_ok")


def score_reset(a):
    a.set_prop("s", "_xscale", lambda b: b.push(100))


def keyboard_movie(definitions, placements, init, logic, background):
    """Frame 1 places the sprites and runs init; frames 2 and 3 run the game
    logic, and frame 3 goes back to frame 2, so the logic runs every frame."""
    back = swf.Actions()
    back.goto_frame(1).play()
    frames = [
        placements + [swf.do_action(init)],
        [swf.do_action(logic)],
        [swf.do_action(logic), swf.do_action(back)],
    ]
    return swf.movie(WIDTH, HEIGHT, 30, frames, background, definitions=definitions)


def score_bar_defs(shape_id, sprite_id):
    bar = swf.Shape.polygon(0xFE9208, [(0, 0), (10, 0), (10, 10), (0, 10)])
    return [swf.define_shape(shape_id, bar), sprite_of(sprite_id, shape_id)]


def move_movie():
    """Arrow keys move the ball "p" to the star "g"; each catch grows the bar."""
    defs = [
        swf.define_shape(1, swf.Shape.circle(0x3A86FF, 16)),
        sprite_of(2, 1),
        swf.define_shape(3, swf.Shape.star(0xFFBE0B, 22, 10)),
        sprite_of(4, 3),
    ] + score_bar_defs(5, 6)
    placements = [
        swf.place(1, character=4, mtx=swf.matrix(420, 120), name="g"),
        swf.place(2, character=2, mtx=swf.matrix(120, 280), name="p"),
        swf.place(3, character=6, mtx=swf.matrix(10, 382), name="s"),
    ]
    init = swf.Actions()
    logic = swf.Actions()
    arrow_moves(logic, "p", [(37, "_x", -1), (39, "_x", 1), (38, "_y", -1), (40, "_y", 1)], 6)
    clamp(logic, "p", "_x", 16, WIDTH - 16)
    clamp(logic, "p", "_y", 16, HEIGHT - 30)
    logic.set("dx", lambda b: b.prop("p", "_x").prop("g", "_x").subtract())
    logic.set("dy", lambda b: b.prop("p", "_y").prop("g", "_y").subtract())
    logic.get("dx").get("dx").multiply().get("dy").get("dy").multiply().add().push(1444).less()
    logic.logical_not().jump_if("far")
    logic.set_prop("g", "_x", lambda b: b.push(WIDTH - 60).random().push(30).add())
    logic.set_prop("g", "_y", lambda b: b.push(HEIGHT - 100).random().push(30).add())
    score_up(logic, 100, 5000)
    logic.label("far")
    return keyboard_movie(defs, placements, init, logic, 0xEAF4FF)


def catch_movie():
    """Left and right move the paddle "p"; the ball "b" falls faster with
    every catch and a miss empties the bar."""
    defs = [
        swf.define_shape(1, swf.Shape.rectangle(0x8338EC, 90, 14)),
        sprite_of(2, 1),
        swf.define_shape(3, swf.Shape.circle(0xFF006E, 12)),
        sprite_of(4, 3),
    ] + score_bar_defs(5, 6)
    placements = [
        swf.place(1, character=2, mtx=swf.matrix(WIDTH / 2, 360), name="p"),
        swf.place(2, character=4, mtx=swf.matrix(200, -10), name="b"),
        swf.place(3, character=6, mtx=swf.matrix(10, 382), name="s"),
    ]
    init = swf.Actions()
    init.set("v", lambda b: b.push(4))
    logic = swf.Actions()
    arrow_moves(logic, "p", [(37, "_x", -1), (39, "_x", 1)], 9)
    clamp(logic, "p", "_x", 45, WIDTH - 45)
    logic.set_prop("b", "_y", lambda b: b.prop("b", "_y").get("v").add())
    logic.prop("b", "_y").push(350).greater().logical_not().jump_if("falling")
    logic.set("dx", lambda b: b.prop("b", "_x").prop("p", "_x").subtract())
    logic.get("dx").get("dx").multiply().push(2809).less().logical_not().jump_if("missed")
    score_up(logic, 100, 5000)
    logic.set("v", lambda b: b.get("v").push(1).add())
    logic.get("v").push(12).greater().logical_not().jump_if("reset")
    logic.set("v", lambda b: b.push(12))
    logic.jump("reset")
    logic.label("missed")
    score_reset(logic)
    logic.set("v", lambda b: b.push(4))
    logic.label("reset")
    logic.set_prop("b", "_y", lambda b: b.push(-10))
    logic.set_prop("b", "_x", lambda b: b.push(WIDTH - 60).random().push(30).add())
    logic.label("falling")
    return keyboard_movie(defs, placements, init, logic, 0xFFF4E0)


def jump_movie():
    """Space or up makes the block "p" jump over the obstacle "o"."""
    ground = 330
    defs = [
        swf.define_shape(1, swf.Shape.rectangle(0x06D6A0, 30, 30)),
        sprite_of(2, 1),
        swf.define_shape(3, swf.Shape.rectangle(0xEF476F, 24, 44)),
        sprite_of(4, 3),
        swf.define_shape(7, swf.Shape.polygon(0x8D6E63, [(0, 0), (WIDTH, 0), (WIDTH, 6), (0, 6)])),
    ] + score_bar_defs(5, 6)
    placements = [
        swf.place(1, character=7, mtx=swf.matrix(0, ground + 15)),
        swf.place(2, character=2, mtx=swf.matrix(100, ground), name="p"),
        swf.place(3, character=4, mtx=swf.matrix(WIDTH + 20, ground + 7), name="o"),
        swf.place(4, character=6, mtx=swf.matrix(10, 382), name="s"),
    ]
    init = swf.Actions()
    init.set("vy", lambda b: b.push(0))
    logic = swf.Actions()
    # Jump only from the ground.
    logic.prop("p", "_y").push(ground).less().jump_if("in_air")
    logic.key_down(32).key_down(38).raw(0x11)  # logical or
    logic.logical_not().jump_if("in_air")
    logic.set("vy", lambda b: b.push(-15))
    logic.label("in_air")
    logic.set("vy", lambda b: b.get("vy").push(1).add())
    logic.set_prop("p", "_y", lambda b: b.prop("p", "_y").get("vy").add())
    logic.prop("p", "_y").push(ground).greater().logical_not().jump_if("above")
    logic.set_prop("p", "_y", lambda b: b.push(ground))
    logic.set("vy", lambda b: b.push(0))
    logic.label("above")
    logic.set_prop("o", "_x", lambda b: b.prop("o", "_x").push(-7).add())
    logic.prop("o", "_x").push(-20).less().logical_not().jump_if("on_screen")
    logic.set_prop("o", "_x", lambda b: b.push(200).random().push(WIDTH + 20).add())
    score_up(logic, 100, 5000)
    logic.label("on_screen")
    logic.set("dx", lambda b: b.prop("o", "_x").prop("p", "_x").subtract())
    logic.get("dx").get("dx").multiply().push(729).less().logical_not().jump_if("clear")
    logic.prop("p", "_y").push(ground - 30).greater().logical_not().jump_if("clear")
    score_reset(logic)
    logic.set_prop("o", "_x", lambda b: b.push(WIDTH + 120))
    logic.label("clear")
    return keyboard_movie(defs, placements, init, logic, 0xF1FFF0)


def make_movie(kind):
    if kind == "move":
        return move_movie()
    if kind == "catch":
        return catch_movie()
    if kind == "jump":
        return jump_movie()
    if kind.startswith("shapes:"):
        return shapes_movie(int(kind.split(":", 1)[1]))
    raise ValueError("unknown movie kind %r" % kind)


# ---------------------------------------------------------------- pictures

DIGITS = {
    "0": ["111", "101", "101", "101", "111"],
    "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"],
    "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"],
    "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"],
    "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"],
    "9": ["111", "101", "111", "001", "111"],
}


def picture(game_id, category):
    """120 x 90: the category's colour, a shape, a border and the id."""
    w, h = 120, 90
    palette = [0xFFFFFF, 0xFE9208, PALETTE[category % len(PALETTE)], 0x333333, 0xFFF4E0, 0xFFFFFF, 0, 0]
    px = bytearray([4] * (w * h))
    cx, cy = 60, 38
    for y in range(h):
        for x in range(w):
            if x < 2 or y < 2 or x >= w - 2 or y >= h - 2:
                px[y * w + x] = 1
            elif (category % 3 == 0 and (x - cx) ** 2 + (y - cy) ** 2 < 26 ** 2) or \
                    (category % 3 == 1 and abs(x - cx) + abs(y - cy) < 30) or \
                    (category % 3 == 2 and abs(x - cx) < 24 and abs(y - cy) < 22):
                px[y * w + x] = 2
    text = str(game_id)
    scale = 3
    x0 = (w - (len(text) * 4 - 1) * scale) // 2
    y0 = 68
    for i, ch in enumerate(text):
        for row, bits in enumerate(DIGITS[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            px[(y0 + row * scale + dy) * w + x0 + (i * 4 + col) * scale + dx] = 3
    return gif.write(w, h, palette, bytes(px))


# ------------------------------------------------------------ descriptions


def description(game):
    controls = CONTROLS.get(game["movie"], "这是一段动画演示，无需操作。")
    html = (
        '<!DOCTYPE html>\r\n<html><head><meta charset="gbk"><title>%(name)s</title></head>\r\n'
        '<body style="margin:0;padding:8px;font:12px/1.6 sans-serif;color:#333;background:#fffaf2">\r\n'
        '<h3 style="margin:0 0 6px 0;color:#e07000;font-size:14px">%(name)s</h3>\r\n'
        '<p style="margin:0 0 6px 0;color:#888">类别：%(category)s　人气：%(plays)d</p>\r\n'
        '<p style="margin:0 0 6px 0">%(text)s</p>\r\n'
        '<p style="margin:0"><b>操作方法：</b>%(controls)s</p>\r\n'
        "</body></html>\r\n"
    ) % {
        "name": html_escape(game["name"]),
        "category": CATEGORIES[game["category"] - 1],
        "plays": game["plays"],
        "text": html_escape(game["description"]),
        "controls": html_escape(controls),
    }
    return html.encode("gbk")


# ------------------------------------------------------------- other files

SEARVER_JS = (
    "b,a,g|h\r\n"
    "// Mirror list of the catalogue: download mirrors of server type 0, a bar,\r\n"
    "// then those of server type 1. The client reads the first line only.\r\n"
    "var quillmoorMirrors = { normal: ['b', 'a', 'g'], backup: ['h'] };\r\n"
)


def setup_package(version):
    return ("""#!/bin/sh
# Quillmoor setup package of the sample catalogue (version %s).
# Harmless: it changes nothing on the machine. Started by the client with
# -set_integration, it records the run in QuillmoorSetup.log beside itself.
here=$(cd "$(dirname "$0")" && pwd) || exit 1
if [ "${1-}" != "-set_integration" ]; then
    echo "usage: $0 -set_integration" >&2
    exit 2
fi
printf '%%s QuillmoorSetup %s ran with -set_integration\\n' "$(date -u +%%Y-%%m-%%dT%%H:%%M:%%SZ)" \\
    >>"$here/QuillmoorSetup.log" || exit 1
exit 0
""" % (version, version)).encode("ascii")


# --------------------------------------------------------------------- main


def read_games(path):
    games = []
    seen = set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            parts = line.split("|")
            if len(parts) != 7:
                raise SystemExit("%s:%d: expected 7 fields" % (path, number))
            game = {
                "id": int(parts[0]),
                "category": int(parts[1]),
                "plays": int(parts[2]),
                "date": parts[3],
                "movie": parts[4],
                "name": parts[5],
                "description": parts[6],
            }
            if game["id"] <= 0 or game["id"] in seen or not 1 <= game["category"] <= 13 or not game["name"]:
                raise SystemExit("%s:%d: bad or repeated game" % (path, number))
            seen.add(game["id"])
            game["name"].encode("gbk")  # every name must have a code page 936 form
            games.append(game)
    return games


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--games", required=True, help="the sample game list")
    parser.add_argument("--out", required=True, help="the catalogue folder to write")
    parser.add_argument("--setup-name", default="QuillmoorSetup.sh")
    parser.add_argument("--version", default="1.0.1.1369")
    args = parser.parse_args()

    games = read_games(args.games)
    out = args.out
    for sub in ("text", "falshimg", "game"):
        shutil.rmtree(os.path.join(out, sub), ignore_errors=True)
    for g in games:
        n = str(g["id"])
        write_bytes(os.path.join(out, "text", n + ".txt"), description(g))
        write_bytes(os.path.join(out, "falshimg", n + ".gif"), picture(g["id"], g["category"]))
        write_bytes(os.path.join(out, "game", n + ".swf"), make_movie(g["movie"]))
    write_bytes(os.path.join(out, "searver.js"), SEARVER_JS.encode("ascii"))
    setup = os.path.join(out, "rivgame", args.setup_name)
    write_bytes(setup, setup_package(args.version))
    os.chmod(setup, 0o755)
    lines = ["# Game list of this catalogue: id|category|plays|date|name (UTF-8)"]
    for g in games:
        lines.append("%d|%d|%d|%s|%s" % (g["id"], g["category"], g["plays"], g["date"], g["name"]))
    # Written last: the build uses it as the mark of a complete catalogue.
    write_bytes(os.path.join(out, "games.txt"), ("\n".join(lines) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
