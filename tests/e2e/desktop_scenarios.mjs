// End-to-end scenarios of the desktop the client runs on: a high-density
// screen (QT_SCALE_FACTOR=2 on a virtual X server twice as large) and Wayland
// (Qt's Wayland platform under Weston's headless compositor).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { kHostName, sleep, waitFor } from "./harness.mjs";

// The window's size in layout units.
const kWindowWidth = 970;
const kWindowHeight = 630;
// The tab pictures of the main bar: id, width and height in layout units,
// states (each state has four cells: normal, pushed, hover, disabled).
const kTabs = [
    { id: 2012, width: 512, height: 27, states: 2 },
    { id: 2013, width: 512, height: 27, states: 2 },
    { id: 2014, width: 512, height: 27, states: 2 },
    { id: 2015, width: 512, height: 27, states: 2 },
    { id: 2016, width: 520, height: 27, states: 2 },
];

// Raw pixels of a picture file: {width, height, channels, data}.
function rawPixels(file, channels) {
    const size = execFileSync("identify", ["-format", "%w %h", file], { encoding: "utf8" }).trim().split(" ");
    const data = execFileSync("convert", [file, "-depth", "8", `${channels === 4 ? "rgba" : "rgb"}:-`], {
        maxBuffer: 64 * 1024 * 1024,
    });
    return { width: Number(size[0]), height: Number(size[1]), channels, data };
}

// The rows of one cell of a tab strip that are opaque from `margin` pixels
// inside its left edge to `margin` pixels inside its right edge, as RGB rows.
function opaqueRows(strip, cell, cellWidth, margin) {
    const rows = [];
    for (let y = 0; y < strip.height; ++y) {
        const row = [];
        let opaque = true;
        for (let x = cell * cellWidth + margin; x < (cell + 1) * cellWidth - margin; ++x) {
            const at = (y * strip.width + x) * 4;
            if (strip.data[at + 3] !== 255) {
                opaque = false;
                break;
            }
            row.push(strip.data[at], strip.data[at + 1], strip.data[at + 2]);
        }
        if (opaque) rows.push({ y, bytes: Buffer.from(row) });
    }
    return rows;
}

// Where the block of rows appears in the screenshot (every row at the same
// column, rows as far apart as in the picture); null when nowhere.
function findBlock(shot, rows) {
    if (rows.length === 0) return null;
    const stride = shot.width * 3;
    const first = rows[0];
    for (let at = shot.data.indexOf(first.bytes); at >= 0; at = shot.data.indexOf(first.bytes, at + 1)) {
        if (at % 3 !== 0) continue;
        const x = (at % stride) / 3;
        const y0 = Math.floor(at / stride) - first.y;
        if (x + first.bytes.length / 3 > shot.width) continue;
        const all = rows.every((row) => {
            const start = (y0 + row.y) * stride + x * 3;
            return start >= 0 && shot.data.compare(row.bytes, 0, row.bytes.length, start, start + row.bytes.length) === 0;
        });
        if (all) return { x, y: y0 };
    }
    return null;
}

// The same rows as the plain picture enlarged twice by repeating pixels:
// what a client without "@2x" pictures would show.
function enlargedRows(plain, cell, cellWidth, margin, denseRows) {
    return denseRows.map((dense) => {
        const y = Math.floor(dense.y / 2);
        const row = [];
        for (let x = 2 * cell * cellWidth + margin; x < 2 * (cell + 1) * cellWidth - margin; ++x) {
            const at = (y * plain.width + Math.floor(x / 2)) * 4;
            row.push(plain.data[at], plain.data[at + 1], plain.data[at + 2]);
        }
        return { y: dense.y, bytes: Buffer.from(row) };
    });
}

// The client's frame on a screenshot: the outermost columns with a long run
// of the frame's border orange, and the top of the left one's run.
const kBorderOrange = [254, 146, 8];
function findFrame(shot) {
    const runs = [];
    for (let x = 0; x < shot.width; ++x) {
        let best = { length: 0, top: 0 };
        let length = 0;
        for (let y = 0; y < shot.height; ++y) {
            const at = (y * shot.width + x) * 3;
            const orange =
                shot.data[at] === kBorderOrange[0] &&
                shot.data[at + 1] === kBorderOrange[1] &&
                shot.data[at + 2] === kBorderOrange[2];
            length = orange ? length + 1 : 0;
            if (length > best.length) best = { length, top: y - length + 1 };
        }
        runs.push(best);
    }
    const long = (x) => runs[x].length >= 300;
    let left = 0;
    while (left < shot.width && !long(left)) ++left;
    let right = shot.width - 1;
    while (right > left && !long(right)) --right;
    if (left >= shot.width) return null;
    // The top border line, away from the rounded corner.
    let top = 0;
    const column = Math.min(left + 100, shot.width - 1);
    while (top < shot.height) {
        const at = (top * shot.width + column) * 3;
        if (shot.data[at] === kBorderOrange[0] && shot.data[at + 1] === kBorderOrange[1] &&
            shot.data[at + 2] === kBorderOrange[2]) break;
        ++top;
    }
    return { left, right, top, width: right - left + 1 };
}

// Window coordinates of the main bar's offline tab and of the play bar's
// full-screen button under a game (the window at its first size).
const kBarY = 52;
const kLocalTabX = 345;
const kPlayBarY = 578;
const kFullScreenX = 478;

// A game in the library, ready to play offline: the sample catalogue's
// keyboard game under a number of its own.
function addLibraryGame(h, id) {
    const folder = path.join(h.dataFolder(), String(id));
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(
        path.join(folder, "config.ini"),
        `[main]\r\nname=Keys${id}\r\nswf=${id}.swf\r\ngif=${id}\r\ntxt=${id}.html\r\n`,
    );
    const sample = path.join(path.dirname(h.serverProgram), "share", "quillmoor-catalogue", "sample", "game");
    fs.copyFileSync(path.join(sample, "1001.swf"), path.join(folder, `${id}.swf`));
    fs.writeFileSync(path.join(folder, String(id)), Buffer.from("GIF89a"));
    fs.writeFileSync(path.join(folder, `${id}.html`), "<p>keys</p>");
}

async function playerState(h, what, test) {
    const player = await h.page(
        "the game player",
        (url) => url.startsWith("quillmoor-player://") && url.endsWith("/player.html"),
        30000,
    );
    return await waitFor(
        what,
        async () => {
            const state = await player.evaluate(() => (window.qmState ? qmState() : null)).catch(() => null);
            return state && test(state) ? state : null;
        },
        30000,
        200,
    );
}

async function startPages(h) {
    await h.startDisplay();
    await h.startCatalogue();
    await h.startClient();
    return {
        left: await h.page("the category list", h.webRoot + "left.html"),
        main: await h.page("the recommendations", h.webRoot + "tuijian.html"),
        side: await h.page("the top list", h.webRoot + "bang/0_bang.html"),
    };
}

async function heading(page) {
    return (await page.textContent("h1")).trim();
}

export const desktopScenarios = {
    // At scale 2 the window is twice as large in device pixels, the pages
    // keep their layout size and render at device pixel ratio 2, the tabs
    // show their "@2x" pictures pixel for pixel, and the self-painted frame's
    // lines are two device pixels wide.
    async hidpi(h, expect) {
        h.scale = 2;
        const { left, main, side } = await startPages(h);
        expect(
            `the window is ${2 * kWindowWidth} x ${2 * kWindowHeight} device pixels`,
            h.geometry.width === 2 * kWindowWidth && h.geometry.height === 2 * kWindowHeight,
            `${h.geometry.width} x ${h.geometry.height}`,
        );
        for (const [name, page] of [["left", left], ["main", main], ["side", side]]) {
            const ratio = await page.evaluate(() => window.devicePixelRatio);
            expect(`the ${name} pane renders at device pixel ratio 2`, ratio === 2, String(ratio));
        }
        const [mw, mh] = await h.viewportOf(main);
        expect(
            "the main pane keeps its layout size (about 590 wide, as at scale 1)",
            mw > 540 && mw <= 590 && mh > 400,
            `${mw} x ${mh}`,
        );
        expect("the side pane shows the top list", (await heading(side)) === "热门游戏排行");

        await sleep(1000); // let the frame paint
        const file = path.join(h.tmp, "hidpi.png");
        expect("a screenshot of the display is taken", h.screenshot(file));
        const shot = rawPixels(file, 3);
        const images = process.env.QUILLMOOR_E2E_IMAGES;
        expect("the folder of the drawn pictures is known", images && fs.existsSync(images), images);
        let shown = 0;
        const found = [];
        for (const tab of kTabs) {
            const dense = rawPixels(path.join(images, `${tab.id}@2x.png`), 4);
            const plain = rawPixels(path.join(images, `${tab.id}.png`), 4);
            expect(
                `picture ${tab.id}@2x is twice the size of ${tab.id}`,
                dense.width === 2 * plain.width && dense.height === 2 * plain.height &&
                    plain.width === tab.width && plain.height === tab.height,
                `${dense.width} x ${dense.height}, ${plain.width} x ${plain.height}`,
            );
            const cellWidth = tab.width / (4 * tab.states);
            for (let state = 0; state < tab.states; ++state) {
                const cell = 4 * state; // the normal look of the state
                const rows = opaqueRows(dense, cell, 2 * cellWidth, 12);
                if (rows.length < 20) continue;
                const at = findBlock(shot, rows);
                const enlarged = findBlock(shot, enlargedRows(plain, cell, cellWidth, 12, rows));
                expect(
                    `the plain picture ${tab.id} (state ${state}) enlarged is not on screen`,
                    enlarged === null,
                    JSON.stringify(enlarged),
                );
                if (at) {
                    ++shown;
                    found.push(`${tab.id}/${state} at ${at.x},${at.y}`);
                }
            }
        }
        expect("the tabs are shown with their @2x pictures, pixel for pixel", shown >= 3, found.join("; "));

        // The frame's left border, half-way down: its lines come in pairs of
        // equal device pixels.
        const y = h.geometry.y + h.geometry.height / 2;
        const pixel = (x) => shot.data.subarray((y * shot.width + x) * 3, (y * shot.width + x) * 3 + 3).join(",");
        const x0 = h.geometry.x;
        const columns = [0, 1, 2, 3].map((dx) => pixel(x0 + dx));
        expect(
            "the frame's self-painted lines are two device pixels wide",
            columns[0] === columns[1] && columns[2] === columns[3] && columns[0] !== columns[2],
            columns.join(" | "),
        );
    },

    // Under Weston as a window of the virtual X server, with the X pointer
    // reaching the client through the compositor: dragging the title bar
    // moves the window (startSystemMove), dragging its right border resizes
    // it (startSystemResize), the maximise button asks the compositor to
    // maximise it and to restore it again, and full screen under a game asks
    // it for the full-screen state.
    async wayland_window(h, expect) {
        h.wayland = "nested";
        addLibraryGame(h, 5102);
        const { main } = await startPages(h);
        await sleep(1000); // let the frame paint
        const shotFile = path.join(h.tmp, "wayland.png");
        // The compositor moves and resizes in its own time (slowly on a busy
        // machine): screenshots are taken until the frame is where `settled`
        // wants it, for a few seconds at most.
        const frame = async (what, settled = () => true) => {
            let found = null;
            for (let attempt = 0; attempt < 8; ++attempt) {
                await sleep(800);
                expect(`a screenshot ${what}`, h.screenshot(shotFile));
                found = findFrame(rawPixels(shotFile, 3));
                if (found !== null && settled(found)) break;
            }
            expect(`the window's frame is on the screenshot ${what}`, found !== null);
            return found;
        };
        // Weston's X11 backend takes the pointer's position only when it
        // enters the compositor's window and follows it by relative motion
        // after that, so a warp inside the window lands somewhere else: the
        // pointer leaves the window (1200 x 900 at the corner of a 1280 x
        // 1024 screen) and comes back in at the point.
        const pointAt = (x, y) => {
            h.xdotool("mousemove", "--sync", "1250", "1000");
            h.xdotool("mousemove", "--sync", String(x), String(y));
        };
        const drag = (fromX, fromY, dx, dy) => {
            pointAt(fromX, fromY);
            h.xdotool("mousedown", "1");
            for (let step = 1; step <= 8; ++step) {
                h.xdotool("mousemove", String(fromX + (dx * step) / 8), String(fromY + (dy * step) / 8));
                execFileSync("sleep", ["0.05"]);
            }
            h.xdotool("mouseup", "1");
        };
        const click = (x, y) => {
            pointAt(x, y);
            h.xdotool("click", "1");
        };

        const start = await frame("after start");
        expect("the window is 970 wide", Math.abs(start.width - kWindowWidth) <= 2, JSON.stringify(start));

        // Leftwards: the border drag below needs room on the right.
        drag(start.left + 400, start.top + 16, -60, 40);
        const movedByTheDrag = (f) =>
            Math.abs(f.left - start.left + 60) <= 2 && Math.abs(f.top - start.top - 40) <= 2 &&
            Math.abs(f.width - start.width) <= 2;
        const moved = await frame("after dragging the title bar", movedByTheDrag);
        expect(
            "dragging the title bar moved the window by the drag",
            movedByTheDrag(moved),
            `${JSON.stringify(start)} -> ${JSON.stringify(moved)}`,
        );

        const [mainBefore] = await h.viewportOf(main);
        drag(moved.right - 1, moved.top + 300, 80, 0);
        const wide = await frame("after dragging the right border");
        expect(
            "dragging the right border made the window 80 wider in place",
            Math.abs(wide.width - moved.width - 80) <= 3 && Math.abs(wide.left - moved.left) <= 2,
            `${JSON.stringify(moved)} -> ${JSON.stringify(wide)}`,
        );
        const mainWide = await waitFor("the main pane to widen", async () => {
            const [w] = await h.viewportOf(main);
            return w > mainBefore + 40 ? w : null;
        }, 5000).catch(() => null);
        expect("the main pane widened with the window", mainWide !== null, `from ${mainBefore}`);

        // The maximise button: left of the close button, 5 pixels from the
        // right edge of the title bar.
        click(wide.right - 57, wide.top + 16);
        const maximised = await frame("after the maximise button");
        expect(
            "the maximise button filled the compositor's screen (1200 wide)",
            maximised.left <= 2 && maximised.right >= 1197,
            JSON.stringify(maximised),
        );
        click(maximised.right - 57, maximised.top + 16);
        const restored = await frame("after the restore button");
        expect(
            "the restore button brought back the size before",
            Math.abs(restored.width - wide.width) <= 3,
            `${JSON.stringify(wide)} -> ${JSON.stringify(restored)}`,
        );

        // Full screen under a game: the compositor shows the window over the
        // whole screen; Escape brings it back.
        click(restored.left + kLocalTabX, restored.top + kBarY);
        const local = await h.page("the new local games", "/html/local_new.html");
        const link = await waitFor("the game's link", () =>
            local.evaluate(() => {
                const r = document.querySelector("a.name")?.getBoundingClientRect();
                return r && r.width > 0 ? { x: r.left + 5, y: r.top + r.height / 2 } : null;
            }),
        );
        await local.mouse.click(link.x, link.y);
        await playerState(h, "the movie to play", (s) => s.state === "playing");
        const playing = await frame("while the game plays");
        click(playing.left + kFullScreenX, playing.top + kPlayBarY);
        const stretched = await playerState(h, "the movie to play stretched", (s) => s.scale === "exactFit");
        expect("full screen plays the movie stretched", stretched.state === "playing", JSON.stringify(stretched));
        const full = await frame("in full screen");
        expect(
            "in full screen the window covers the compositor's whole screen",
            full.left <= 1 && full.right >= 1198 && full.top <= 1,
            JSON.stringify(full),
        );
        h.xdotool("key", "Escape");
        await playerState(h, "the movie to play whole again", (s) => s.scale === "showAll");
        const back = await frame("after leaving full screen");
        expect(
            "Escape brings the window back to its size",
            Math.abs(back.width - restored.width) <= 3,
            `${JSON.stringify(restored)} -> ${JSON.stringify(back)}`,
        );
    },

    // Under Weston's headless compositor with Qt's Wayland platform: the
    // window shows (its pages are visible and laid out as on X), the start
    // pages load from the catalogue as the client's own loads.
    async wayland_start(h, expect) {
        h.wayland = "headless";
        const { left, main, side } = await startPages(h);
        expect("the left pane shows the category list", (await heading(left)) === "游戏分类");
        expect("the main pane shows the recommendations", (await heading(main)) === "推荐游戏");
        expect("the side pane shows the top list", (await heading(side)) === "热门游戏排行");
        for (const [name, page] of [["left", left], ["main", main], ["side", side]]) {
            const state = await waitFor(
                `the ${name} pane to be visible`,
                async () => ((await page.evaluate(() => document.visibilityState)) === "visible" ? "visible" : null),
                10000,
            ).catch(() => "hidden");
            expect(`the ${name} pane is visible in the shown window`, state === "visible", state);
        }
        const [lw] = await h.viewportOf(left);
        const [mw, mh] = await h.viewportOf(main);
        const [sw] = await h.viewportOf(side);
        expect(
            "the three panes share the window's width as on X",
            lw > 120 && lw < 220 && sw > 120 && sw < 220 && mw > 540 && mw <= 590 && mh > 400,
            `${lw}, ${mw} x ${mh}, ${sw}`,
        );
        const requests = h.requests().filter((r) => r.target === "/flash/clientweb/tuijian.html");
        expect(
            "the recommendations were the client's own POST to the catalogue host",
            requests.length === 1 && requests[0].method === "POST" && requests[0].host === `${kHostName}:${h.port}`,
            requests.map((r) => r.line).join(" | "),
        );
        const log = fs.readFileSync(h.clientLog, "utf8");
        expect(
            "Qt used the Wayland platform (no fallback to X)",
            !/Could not load the Qt platform plugin|could not connect to display|Failed to create wl_display/i.test(log),
            log.split("\n").slice(-5).join(" / "),
        );
    },
};
