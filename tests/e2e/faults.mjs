// Fault scenarios through the real client: a mirror that lies in every way a
// broken or hostile one can, the client killed with SIGKILL in the middle of a
// download or of settings changes, and a full disk. After each, every INI file
// of the root folder parses, no movie is partial, nothing temporary is left
// behind, and the next game still downloads.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { freePort, sleep, waitFor } from "./harness.mjs";

// ---------------------------------------------------------------------------
// The lying catalogue: the real catalogue server on a port of its own, behind
// a front on the test port that passes every request through except the
// movies, which it answers itself as the table below says.

// How the front answers a movie request. Each gets the socket, the movie's
// real bytes and the request, and ends the connection its own way.
function statusLine(status, reason, headers = {}) {
    const lines = [`HTTP/1.1 ${status} ${reason}`];
    for (const [name, value] of Object.entries(headers)) lines.push(`${name}: ${value}`);
    return Buffer.from(lines.join("\r\n") + "\r\n\r\n", "latin1");
}

const kHtmlPage = Buffer.from("<!DOCTYPE html><html><body><h1>Welcome to the mirror</h1></body></html>\n");

export const kLies = {
    // The truth: the whole movie with its length.
    honest: (socket, movie) => {
        socket.end(Buffer.concat([statusLine(200, "OK", { "Content-Length": movie.length, Connection: "close" }), movie]));
    },
    not_found: (socket) => {
        socket.end(Buffer.concat([statusLine(404, "Not Found", { "Content-Length": 9, Connection: "close" }), Buffer.from("not found")]));
    },
    server_error: (socket) => {
        socket.end(Buffer.concat([statusLine(500, "Internal Server Error", { "Content-Length": 5, Connection: "close" }), Buffer.from("error")]));
    },
    // Fewer bytes than announced, then the connection ends.
    short: (socket, movie) => {
        socket.end(Buffer.concat([statusLine(200, "OK", { "Content-Length": movie.length, Connection: "close" }), movie.subarray(0, movie.length >> 1)]));
    },
    // More bytes than announced, all at once.
    long: (socket, movie) => {
        socket.end(Buffer.concat([statusLine(200, "OK", { "Content-Length": movie.length >> 1, Connection: "close" }), movie]));
    },
    // The announced half at once, the rest 0.3 s later.
    late_extra_bytes: (socket, movie) => {
        const half = movie.length >> 1;
        socket.write(Buffer.concat([statusLine(200, "OK", { "Content-Length": half, Connection: "close" }), movie.subarray(0, half)]));
        setTimeout(() => socket.end(movie.subarray(half)), 300);
    },
    no_length: (socket, movie) => {
        socket.end(Buffer.concat([statusLine(200, "OK", { Connection: "close" }), movie]));
    },
    chunked: (socket, movie) => {
        const size = movie.length.toString(16);
        socket.end(Buffer.concat([
            statusLine(200, "OK", { "Transfer-Encoding": "chunked", Connection: "close" }),
            Buffer.from(`${size}\r\n`), movie, Buffer.from("\r\n0\r\n\r\n"),
        ]));
    },
    // Half the movie, then a TCP reset.
    reset: (socket, movie) => {
        socket.write(Buffer.concat([statusLine(200, "OK", { "Content-Length": movie.length, Connection: "close" }), movie.subarray(0, movie.length >> 1)]));
        setTimeout(() => socket.resetAndDestroy(), 200);
    },
    // Half the movie, then silence with the connection held open.
    stall: (socket, movie) => {
        socket.write(Buffer.concat([statusLine(200, "OK", { "Content-Length": movie.length, Connection: "close" }), movie.subarray(0, movie.length >> 1)]));
    },
    // The whole movie, 64 bytes every 50 ms: slow, but an honest answer.
    trickle: (socket, movie) => {
        socket.write(statusLine(200, "OK", { "Content-Length": movie.length, Connection: "close" }));
        let sent = 0;
        const timer = setInterval(() => {
            if (socket.destroyed) return clearInterval(timer);
            const next = Math.min(movie.length, sent + 64);
            socket.write(movie.subarray(sent, next));
            sent = next;
            if (sent >= movie.length) {
                clearInterval(timer);
                socket.end();
            }
        }, 50);
    },
    redirect_loop: (socket, movie, request) => {
        socket.end(statusLine(302, "Found", { Location: `http://${request.host}${request.target}`, "Content-Length": 0, Connection: "close" }));
    },
    redirect_to_file: (socket) => {
        socket.end(statusLine(302, "Found", { Location: "file:///etc/passwd", "Content-Length": 0, Connection: "close" }));
    },
    html_with_200: (socket) => {
        socket.end(Buffer.concat([statusLine(200, "OK", { "Content-Type": "text/html", "Content-Length": kHtmlPage.length, Connection: "close" }), kHtmlPage]));
    },
};

export class LyingCatalogue {
    // lieFor(id) names the entry of kLies that answers the movie of game id.
    constructor(h, lieFor) {
        this.h = h;
        this.lieFor = lieFor;
        this.sockets = new Set();
        this.movieFolder = path.join(path.dirname(h.serverProgram), "share", "quillmoor-catalogue", "sample", "game");
    }

    movie(id) {
        return fs.readFileSync(path.join(this.movieFolder, `${id}.swf`));
    }

    async start() {
        const h = this.h;
        // The real server on a free port: startCatalogue listens on h.port.
        const front = h.port;
        this.realPort = await freePort();
        h.port = this.realPort;
        try {
            await h.startCatalogue();
        } finally {
            h.port = front;
        }
        await h.requirePortFree();
        this.server = net.createServer((socket) => this.accept(socket));
        await new Promise((resolve, reject) => {
            this.server.once("error", reject);
            this.server.listen(front, "127.0.0.1", resolve);
        });
    }

    accept(socket) {
        this.sockets.add(socket);
        socket.on("close", () => this.sockets.delete(socket));
        socket.on("error", () => {});
        let head = Buffer.alloc(0);
        const onData = (chunk) => {
            head = Buffer.concat([head, chunk]);
            const end = head.indexOf("\r\n\r\n");
            if (end < 0) return;
            socket.off("data", onData);
            const text = head.subarray(0, end).toString("latin1");
            const [method, target] = text.split(" ");
            const host = /\r\nhost:[ \t]*([^\r\n]*)/i.exec(text)?.[1] ?? "-";
            const movie = /^\/game\/(\d+)\.swf$/.exec(target ?? "");
            if (movie && method === "GET") {
                const id = Number(movie[1]);
                fs.appendFileSync(this.h.requestLog, `${method} ${host} ${target} 0\n`);
                const lie = kLies[this.lieFor(id) ?? "honest"];
                let bytes;
                try {
                    bytes = this.movie(id);
                } catch {
                    return kLies.not_found(socket);
                }
                lie(socket, bytes, { host, target });
                return;
            }
            // Everything else goes to the real server, this connection's
            // later requests included.
            socket.pause();
            const upstream = net.connect(this.realPort, "127.0.0.1", () => {
                upstream.write(head);
                socket.pipe(upstream);
                upstream.pipe(socket);
                socket.resume();
            });
            this.sockets.add(upstream);
            upstream.on("close", () => {
                this.sockets.delete(upstream);
                socket.destroy();
            });
            upstream.on("error", () => socket.destroy());
            socket.on("close", () => upstream.destroy());
        };
        socket.on("data", onData);
    }

    async stop() {
        for (const socket of this.sockets) socket.destroy();
        if (this.server) await new Promise((resolve) => this.server.close(resolve));
        this.server = null;
    }
}

// ---------------------------------------------------------------------------
// Checks on the root folder.

function walk(folder) {
    if (!fs.existsSync(folder)) return [];
    return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
        const full = path.join(folder, entry.name);
        return entry.isDirectory() ? walk(full) : [full];
    });
}

// The INI files of the root folder that do not parse: every line is empty, a
// comment, a [section] or a key=value pair, and the file ends with its last
// line's CRLF (a file cut in the middle of writing ends elsewhere).
export function brokenIniFiles(root) {
    const broken = [];
    for (const file of walk(root).filter((f) => f.endsWith(".ini"))) {
        const bytes = fs.readFileSync(file);
        const text = bytes.toString("latin1");
        const lines = text.split("\r\n");
        const ok =
            (bytes.length === 0 || text.endsWith("\r\n")) &&
            lines.slice(0, -1).every((line) => line === "" || /^(;.*|\[[^\]\r\n]*\]|[^=\[;\r\n][^=\r\n]*=[^\r\n]*)$/.test(line));
        if (!ok) broken.push(`${file}: ${JSON.stringify(text.slice(0, 200))}`);
    }
    return broken;
}

// Movies of the library that differ from the catalogue's.
export function partialMovies(root, movieFolder) {
    return walk(path.join(root, "data"))
        .filter((f) => /\/(\d+)\.swf$/.test(f))
        .filter((f) => {
            const id = /\/(\d+)\.swf$/.exec(f)[1];
            const original = path.join(movieFolder, `${id}.swf`);
            return !fs.existsSync(original) || !fs.readFileSync(original).equals(fs.readFileSync(f));
        });
}

// Temporary files: downloads in progress ("N.swf.tmp" and the like) and the
// INI writer's ".name.XXXXXX" files.
export function temporaryFiles(root) {
    return walk(root).filter((f) => f.endsWith(".tmp") || /\/\.[^/]+\.[A-Za-z0-9]{6}$/.test(f));
}

// ---------------------------------------------------------------------------
// The client.

// Reads the client window as an image: {width, height, pixel(x, y) -> [r, g, b]}.
function windowImage(h) {
    const ppm = execFileSync("import", ["-window", h.window, "-depth", "8", "ppm:-"], {
        env: { ...process.env, DISPLAY: h.display },
        timeout: 10000,
        maxBuffer: 64 * 1024 * 1024,
    });
    // P6 <width> <height> <max>\n<bytes>
    let position = 0;
    const fields = [];
    while (fields.length < 4) {
        while (/\s/.test(String.fromCharCode(ppm[position]))) position++;
        let start = position;
        while (!/\s/.test(String.fromCharCode(ppm[position]))) position++;
        fields.push(ppm.subarray(start, position).toString("latin1"));
    }
    position++;
    const [, width, height, max] = fields.map(Number);
    if (max !== 255) throw new Error(`a window image with samples up to ${max}`);
    const data = ppm.subarray(position);
    return { width, height, pixel: (x, y) => [...data.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)] };
}

// Whether the download bar shows a failure. The bar's status (upper right,
// "已完成N%") is always red; in failure the message line under it (the game's
// name in grey while all goes well) turns red too, so red text spans two lines.
export function downloadFailureShown(h) {
    const state = downloadBarState(h);
    return state.red >= 10 && state.bottom - state.top >= 16;
}

// The pure red pixels of the window: how many, and the rows they span.
function downloadBarState(h) {
    const image = windowImage(h);
    const state = { red: 0, top: image.height, bottom: -1 };
    for (let y = 0; y < image.height; y++) {
        for (let x = 0; x < image.width; x++) {
            const [r, g, b] = image.pixel(x, y);
            if (r > 200 && g < 80 && b < 80) {
                state.red++;
                state.top = Math.min(state.top, y);
                state.bottom = Math.max(state.bottom, y);
            }
        }
    }
    return state;
}

// Ends the client at once, as a crash or a power cut would.
export async function killClient(h) {
    const client = h.client;
    try {
        process.kill(-client.pid, "SIGKILL");
    } catch {
        // already gone
    }
    await waitFor("the killed client to end", () => client.exited, 10000, 20);
    await h.stopClient();
}

// Puts a link to a game (name, id) into a page and clicks it with the mouse.
export async function clickGame(page, name, id) {
    const href = `torvanelle_game_${name}_${id}`;
    const box = await page.evaluate((href) => {
        let a = document.getElementById("qm-fault-link");
        if (!a) {
            a = document.createElement("a");
            a.id = "qm-fault-link";
            a.textContent = "game";
            a.style.cssText =
                "position:fixed;left:4px;top:4px;width:60px;height:24px;display:block;background:#ddd;z-index:99999";
            document.body.appendChild(a);
        }
        a.setAttribute("href", href);
        const r = a.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }, href);
    await page.mouse.click(box.x, box.y);
}

// ---------------------------------------------------------------------------
// The scenarios.

// Points of the main bar in the window (see scenarios.mjs).
const kBarY = 52;
const kSettingsTabX = 409;

const kFirstGame = 1001;

// Starts the display, the lying catalogue and the client; returns the
// catalogue and the category page, into which game links are put.
async function startLying(h, lieFor) {
    await h.startDisplay();
    const catalogue = new LyingCatalogue(h, lieFor);
    await catalogue.start();
    h.lying = catalogue;
    await h.startClient();
    const left = await h.page("the category list", h.webRoot + "left.html");
    return { catalogue, left };
}

async function restartClient(h) {
    await h.startClient();
    return await h.page("the category list", h.webRoot + "left.html");
}

function gameFolder(h, id) {
    return path.join(h.dataFolder(), String(id));
}

function movieRequests(h, id) {
    return h.requests().filter((r) => r.target === `/game/${id}.swf`).length;
}

// Clicks a game and waits for its movie to arrive whole; "" or what went wrong.
async function downloadsFine(h, catalogue, page, id) {
    await clickGame(page, `fault${id}`, id);
    const movie = path.join(gameFolder(h, id), `${id}.swf`);
    const arrived = await waitFor(`the movie of ${id}`, () => fs.existsSync(movie), 30000).catch((e) => e);
    if (arrived !== true) return `game ${id} did not arrive: ${arrived.message}`;
    if (!catalogue.movie(id).equals(fs.readFileSync(movie))) return `game ${id} arrived changed`;
    // The game starts as soon as its movie is in place, and starting it
    // rewrites its record through a temporary file of a moment: what must
    // not happen is a temporary that stays.
    const clean = await waitFor("no temporary file", () => temporaryFiles(h.dataFolder()).length === 0, 5000).catch(() => false);
    if (!clean) return `game ${id} left ${temporaryFiles(h.dataFolder()).join(", ")}`;
    return "";
}

// Clicks a game whose mirror lies; "" when the failure is shown and nothing
// of the movie stays, or what went wrong.
async function failsCleanly(h, catalogue, page, id, ms = 30000) {
    await clickGame(page, `fault${id}`, id);
    await waitFor(`the movie request of ${id}`, () => movieRequests(h, id) > 0, 20000).catch(() => {});
    const shown = await waitFor(`the failure of ${id} in the download bar`, () => downloadFailureShown(h), ms, 250).catch((e) => e);
    const problems = [];
    if (shown !== true) {
        problems.push(`no failure shown (${shown.message}; the bar: ${JSON.stringify(downloadBarState(h))})`);
        if (process.env.QM_FAULT_SCREENSHOT) h.screenshot(`${process.env.QM_FAULT_SCREENSHOT}-${id}.png`);
    }
    const movie = path.join(gameFolder(h, id), `${id}.swf`);
    if (fs.existsSync(movie)) problems.push(`a movie of ${fs.statSync(movie).size} bytes was stored`);
    // The temporary file goes when the transfer has ended.
    const clean = await waitFor("no temporary file", () => temporaryFiles(h.dataFolder()).length === 0, 5000).catch(() => false);
    if (!clean) problems.push(`left ${temporaryFiles(h.dataFolder()).join(", ")}`);
    return problems.join("; ");
}

function ensureRoot() {
    return typeof process.getuid === "function" && process.getuid() === 0;
}

// The bytes of every file below a folder.
function snapshot(folder) {
    return new Map(walk(folder).map((file) => [file, fs.readFileSync(file)]));
}

// Files of the snapshot that changed or went.
function changedSince(before) {
    return [...before].filter(([file, bytes]) => !fs.existsSync(file) || !fs.readFileSync(file).equals(bytes)).map(([file]) => file);
}

async function openSettings(h) {
    h.focusWindow();
    h.clickWindow(kSettingsTabX, kBarY);
    return await h.page("the settings", (url) => url.includes("/html/config.html"));
}

function readSettings(h) {
    const values = {};
    const file = h.settingsFile();
    if (!fs.existsSync(file)) return values;
    for (const line of fs.readFileSync(file, "latin1").split(/\r?\n/)) {
        const m = /^([^=\[]+)=(.*)$/.exec(line);
        if (m) values[m[1].trim()] = m[2];
    }
    return values;
}

// Every lie of the table but the stall (which takes a minute of its own).
const kTable = [
    ["not_found", false],
    ["server_error", false],
    ["short", false],
    ["long", false],
    ["late_extra_bytes", false],
    ["no_length", false],
    ["chunked", false],
    ["reset", false],
    ["trickle", true],
    ["redirect_loop", false],
    ["redirect_to_file", false],
    ["html_with_200", false],
];

// By hand: QM_FAULT_ONLY=lie,lie runs only those rows of the table, and
// QM_FAULT_SCREENSHOT=prefix keeps a screenshot of a failure not shown.
export const faultScenarios = {
    // Each lie of a mirror gives its outcome: a failure shown in the download
    // bar with no movie and no temporary file left, or (for an honest but
    // slow answer) the movie; and the next game downloads fine after each.
    async fault_lying_mirror(h, expect) {
        const lies = new Map(kTable.map(([lie], i) => [kFirstGame + 2 * i, lie]));
        const { catalogue, left } = await startLying(h, (id) => lies.get(id));
        const failed = [];
        for (const [i, [lie, accepted]] of kTable.entries()) {
            if (process.env.QM_FAULT_ONLY && !process.env.QM_FAULT_ONLY.split(",").includes(lie)) continue;
            const id = kFirstGame + 2 * i;
            const problem = accepted ? await downloadsFine(h, catalogue, left, id) : await failsCleanly(h, catalogue, left, id);
            if (problem) failed.push(`${lie}: ${problem}`);
            else console.log(`ok: ${lie} gives ${accepted ? "the movie" : "a failure"} and leaves nothing behind`);
            const next = await downloadsFine(h, catalogue, left, id + 1);
            if (next) failed.push(`${lie}, then an honest game: ${next}`);
            else console.log(`ok: after ${lie} the next game downloads fine`);
        }
        expect("every INI file parses", brokenIniFiles(h.root).length === 0, brokenIniFiles(h.root).join("; "));
        expect("every lie of the mirror gives its outcome", failed.length === 0, failed.join(" | "));
    },

    // A mirror that sends half the movie and then nothing: the transfer gives
    // up after its stall limit, and the next game downloads fine.
    async fault_stalled_mirror(h, expect) {
        const { catalogue, left } = await startLying(h, (id) => (id === kFirstGame ? "stall" : "honest"));
        const problem = await failsCleanly(h, catalogue, left, kFirstGame, 90000);
        expect("a stalled mirror gives a failure and leaves nothing behind", problem === "", problem);
        const next = await downloadsFine(h, catalogue, left, kFirstGame + 1);
        expect("the next game downloads fine", next === "", next);
    },

    // The client killed at ten moments of a slow download: no INI file is
    // torn, no movie is partial, and after the next start no temporary file is
    // left; then the game downloads fine.
    async fault_kill_download(h, expect) {
        const slow = new Set([kFirstGame, kFirstGame + 1, kFirstGame + 2]);
        const { catalogue } = await startLying(h, (id) => (slow.has(id) ? "trickle" : "honest"));
        const moments = [80, 300, 550, 800, 1100, 1500, 1900, 2400, 2900, 3500];
        let page = await h.page("the category list", h.webRoot + "left.html");
        for (const [round, ms] of moments.entries()) {
            const id = kFirstGame + (round % slow.size);
            await clickGame(page, `fault${id}`, id);
            await sleep(ms);
            await killClient(h);
            expect(`after kill ${round + 1} (${ms} ms into game ${id}) every INI file parses`,
                brokenIniFiles(h.root).length === 0, brokenIniFiles(h.root).join("; "));
            const partial = partialMovies(h.root, catalogue.movieFolder);
            expect(`after kill ${round + 1} no movie is partial`, partial.length === 0, partial.join(", "));
            page = await restartClient(h);
            const left = await waitFor("the start-up sweep", () => temporaryFiles(h.root).length === 0, 5000).catch(() => false);
            expect(`after kill ${round + 1} and the next start no temporary file is left`, left === true,
                temporaryFiles(h.root).join(", "));
        }
        for (const id of slow) {
            if (fs.existsSync(path.join(gameFolder(h, id), `${id}.swf`))) continue;
            const problem = await downloadsFine(h, catalogue, page, id);
            expect(`game ${id} downloads fine after the kills`, problem === "", problem);
        }
    },

    // The client killed at ten moments while settings are being changed:
    // play.ini always parses and holds valid values, and after the next start
    // no temporary file of the INI writer is left.
    async fault_kill_settings(h, expect) {
        await startLying(h, () => "honest");
        const moments = [100, 250, 400, 600, 850, 1100, 1400, 1800, 2300, 2900];
        for (const [round, ms] of moments.entries()) {
            const page = await openSettings(h);
            let stop = false;
            const clicking = (async () => {
                for (let i = 0; !stop; i++) {
                    const selector = ["#fastClose", "#serverType1", "#serverType0"][i % 3];
                    await page.evaluate((s) => document.querySelector(s)?.click(), selector).catch(() => {});
                    await sleep(30);
                }
            })();
            await sleep(ms);
            await killClient(h);
            stop = true;
            // A script call that was under way when the client died may never
            // be answered: give the clicks a moment to end, then go on.
            await Promise.race([clicking, sleep(2000)]);
            expect(`after kill ${round + 1} (${ms} ms into the changes) every INI file parses`,
                brokenIniFiles(h.root).length === 0, brokenIniFiles(h.root).join("; "));
            const values = readSettings(h);
            expect(`after kill ${round + 1} the settings hold valid values`,
                ["0", "1", undefined].includes(values.server_type) && ["0", "1", undefined].includes(values.fast_close),
                JSON.stringify(values));
            await restartClient(h);
            const left = await waitFor("the start-up sweep", () => temporaryFiles(h.root).length === 0, 5000).catch(() => false);
            expect(`after kill ${round + 1} and the next start no temporary file is left`, left === true,
                temporaryFiles(h.root).join(", "));
        }
    },

    // A full disk (a small tmpfs as the application-data folder) during a
    // download and during a settings change: every existing file stays byte
    // for byte, the download's failure is shown, and the settings page shows
    // the values actually stored.
    async fault_full_disk(h, expect) {
        if (!ensureRoot()) {
            console.log("skipped: the full-disk scenario mounts a tmpfs and needs root");
            return;
        }
        fs.rmSync(h.appData, { recursive: true, force: true });
        fs.mkdirSync(h.appData, { recursive: true });
        execFileSync("mount", ["-t", "tmpfs", "-o", "size=16m,mode=0700", "tmpfs", h.appData]);
        const filler = path.join(h.appData, "filler");
        try {
            fs.mkdirSync(path.join(h.root, "config"), { recursive: true });
            fs.mkdirSync(path.join(h.root, "data"), { recursive: true });
            const { catalogue, left } = await startLying(h, () => "honest");
            const first = await downloadsFine(h, catalogue, left, kFirstGame);
            expect("a game downloads before the disk is full", first === "", first);
            let page = await openSettings(h);
            await page.evaluate(() => document.querySelector("#serverType1").click());
            await waitFor("server_type=1 in play.ini", () => readSettings(h).server_type === "1");
            await sleep(500);

            // Fill the disk to the last byte.
            const before = snapshot(h.root);
            const fd = fs.openSync(filler, "w");
            const block = Buffer.alloc(64 * 1024, 0x55);
            try {
                for (;;) fs.writeSync(fd, block);
            } catch (error) {
                if (error.code !== "ENOSPC") throw error;
            }
            try {
                for (;;) fs.writeSync(fd, block.subarray(0, 1));
            } catch (error) {
                if (error.code !== "ENOSPC") throw error;
            }
            fs.closeSync(fd);

            const problem = await failsCleanly(h, catalogue, left, kFirstGame + 1);
            expect("a download onto the full disk fails visibly and leaves nothing", problem === "", problem);
            expect("every existing file is unchanged after the download", changedSince(before).length === 0,
                changedSince(before).join(", "));

            page = await openSettings(h);
            await page.evaluate(() => document.querySelector("#serverType0").click());
            await sleep(1500);
            expect("play.ini is unchanged after the settings change", changedSince(before).length === 0,
                changedSince(before).join(", "));
            page = await h.page("the settings", (url) => url.includes("/html/config.html"));
            await page.waitForLoadState("load");
            const shown = await page.evaluate(() => document.querySelector("#serverType1")?.checked);
            expect("the settings page shows the value actually stored", shown === true);
            expect("every INI file parses", brokenIniFiles(h.root).length === 0, brokenIniFiles(h.root).join("; "));
        } finally {
            await h.stopClient();
            fs.rmSync(filler, { force: true });
            try {
                execFileSync("umount", [h.appData]);
            } catch (error) {
                console.error(`while unmounting ${h.appData}: ${error.message}`);
            }
        }
    },
};
