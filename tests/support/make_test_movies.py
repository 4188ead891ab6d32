"""Movies for the game host's tests, written with the catalogue's SWF writer.

    make_test_movies.py OUTPUT_FOLDER

Each movie reports what it does with trace(), which a test reads through the
web player's trace observer:
  counter.swf    a 200 x 500 stage; counts "tick N" once a frame, for ever
                 (its second frame jumps back to the first).
  last_frame.swf 40 frames at 20 a second: "frame N" on the first 39 frames,
                 "last N" on the last one (N counts how often it ran); no
                 stop() anywhere.
  saves.swf      adds one to the shared object "quillmoor" (data.runs),
                 writes it out (flush) and then traces "runs N" every frame.
  saves_unflushed.swf  the same without flush(): the player writes the
                 object when the movie is unloaded.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "catalogue", "tools"))
import swf  # noqa: E402

TO_NUMBER = 0x18
TRACE = 0x26


def trace_with(actions, text, variable):
    """trace(text + variable)."""
    return actions.push(text).get(variable).add().raw(TRACE)


def increment(actions, variable):
    """variable = Number(variable) + 1 (an unset variable counts as 0 in
    movies of version 6)."""
    actions.push(variable)
    actions.get(variable).raw(TO_NUMBER).push(1).add()
    return actions.set_variable()


def jump_back(frame_index):
    return swf.do_action(swf.Actions().goto_frame(frame_index).play())


def counter():
    tick = swf.Actions()
    increment(tick, "n")
    trace_with(tick, "tick ", "n")
    frames = [[swf.do_action(tick)], [jump_back(0)]]
    return swf.movie(200, 500, 30, frames, 0x336699, version=6)


def last_frame():
    frames = []
    for _ in range(39):
        a = swf.Actions()
        increment(a, "n")
        trace_with(a, "frame ", "n")
        frames.append([swf.do_action(a)])
    last = swf.Actions()
    increment(last, "ends")
    trace_with(last, "last ", "ends")
    frames.append([swf.do_action(last)])
    return swf.movie(320, 240, 20, frames, 0x993333, version=6)


def saves(flush):
    a = swf.Actions()
    # so = SharedObject.getLocal("quillmoor")
    a.push("so").push("quillmoor", 1, "SharedObject").get_variable().push("getLocal").call_method().set_variable()
    # runs = Number(so.data.runs) + 1; so.data.runs = runs
    a.push("runs").get("so").push("data").get_member().push("runs").get_member().raw(TO_NUMBER).push(1).add()
    a.set_variable()
    a.get("so").push("data").get_member().push("runs").get("runs").set_member()
    if flush:
        a.push(0).get("so").push("flush").call_method().pop()
    report = swf.Actions()
    trace_with(report, "runs ", "runs")
    frames = [[swf.do_action(a)], [swf.do_action(report)], [jump_back(1)]]
    return swf.movie(320, 240, 20, frames, 0x339933, version=6)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    movies = {
        "counter.swf": counter(),
        "last_frame.swf": last_frame(),
        "saves.swf": saves(True),
        "saves_unflushed.swf": saves(False),
    }
    for name, data in movies.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
