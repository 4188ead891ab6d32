// The set-up of one end-to-end scenario: a virtual X server on a free display
// number, the bundled catalogue server on the test port with a request log,
// the client with its own application-data folder, its web engine's remote
// debugging port and a recording stand-in for the desktop's default handler,
// and a Playwright connection to the client's pages. Everything started here is
// stopped by its process id when the scenario ends, also when it fails or the
// test runner interrupts it.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

export const kHostName = "www.quillmoor.localhost";

const children = new Set(); // {pid, group, name}
const tempFolders = new Set();

function stopAll() {
    for (const child of [...children].reverse()) {
        try {
            // The client runs in a process group of its own, so its web
            // engine helpers end with it.
            process.kill(child.group ? -child.pid : child.pid, "SIGTERM");
        } catch {
            // already gone
        }
    }
    for (const folder of tempFolders) fs.rmSync(folder, { recursive: true, force: true });
}

process.on("exit", stopAll);
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
    process.on(signal, () => {
        stopAll();
        process.exit(128 + os.constants.signals[signal]);
    });
}

export function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
}

// Polls `probe` until it returns a truthy value or `ms` pass; then throws with
// `what` in the message.
export async function waitFor(what, probe, ms = 15000, every = 100) {
    const end = Date.now() + ms;
    let last;
    for (;;) {
        try {
            const value = await probe();
            if (value) return value;
        } catch (error) {
            last = error;
        }
        if (Date.now() > end) {
            throw new Error(`timed out after ${ms} ms waiting for ${what}` + (last ? ` (${last.message})` : ""));
        }
        await sleep(every);
    }
}

export function freePort() {
    return new Promise((resolve, reject) => {
        const server = net.createServer();
        server.once("error", reject);
        server.listen(0, "127.0.0.1", () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

function portTaken(port) {
    return new Promise((resolve) => {
        const socket = net.connect({ host: "127.0.0.1", port });
        socket.once("connect", () => {
            socket.destroy();
            resolve(true);
        });
        socket.once("error", () => resolve(false));
    });
}

function track(child, name, group = false) {
    const entry = { pid: child.pid, group, name, exited: false, code: null };
    children.add(entry);
    child.once("exit", (code, signal) => {
        entry.exited = true;
        entry.code = code ?? signal;
    });
    return entry;
}

async function stop(entry, ms = 5000) {
    if (!entry || entry.exited) {
        children.delete(entry);
        return;
    }
    try {
        process.kill(entry.group ? -entry.pid : entry.pid, "SIGTERM");
    } catch {
        // already gone
    }
    const end = Date.now() + ms;
    while (!entry.exited && Date.now() < end) await sleep(50);
    if (!entry.exited) {
        try {
            process.kill(entry.group ? -entry.pid : entry.pid, "SIGKILL");
        } catch {
            // already gone
        }
        while (!entry.exited && Date.now() < end + 2000) await sleep(50);
    }
    if (entry.group) {
        // The web engine's helpers may outlive the client for a moment.
        for (let i = 0; i < 40; ++i) {
            try {
                process.kill(-entry.pid, 0);
            } catch {
                break;
            }
            await sleep(50);
        }
        try {
            process.kill(-entry.pid, "SIGKILL");
        } catch {
            // the group is empty
        }
    }
    children.delete(entry);
}

export class Harness {
    constructor({ client, server, port }) {
        this.clientProgram = client;
        this.serverProgram = server;
        this.port = port;
        // Set by a scenario before startDisplay: the client's scale factor
        // (QT_SCALE_FACTOR; the virtual screen grows with it), and Wayland:
        // "headless" (Weston's headless compositor instead of the virtual X
        // server) or "nested" (Weston as a window of the virtual X server, so
        // that xdotool's pointer reaches the client through the compositor).
        this.scale = 1;
        this.wayland = null;
        this.tmp = fs.mkdtempSync(path.join(os.tmpdir(), "quillmoor-e2e-"));
        tempFolders.add(this.tmp);
        this.appData = path.join(this.tmp, "appdata");
        this.root = path.join(this.appData, "Quillmoor");
        this.requestLog = path.join(this.tmp, "requests.log");
        this.openedLog = path.join(this.tmp, "opened.log");
        this.clientLog = path.join(this.tmp, "client.log");
        this.webRoot = `http://${kHostName}:${port}/flash/clientweb/`;
        fs.mkdirSync(path.join(this.root, "config"), { recursive: true });
        fs.mkdirSync(path.join(this.root, "data"), { recursive: true });
    }

    // A virtual X server on a display number it picks itself (or, for a
    // Wayland scenario, the headless compositor).
    async startDisplay() {
        if (this.wayland === "headless") return await this.startCompositor("headless");
        const screen = `${1280 * this.scale}x${1024 * this.scale}x24`;
        const child = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"], {
            stdio: ["ignore", "ignore", "pipe", "pipe"],
        });
        this.xvfb = track(child, "Xvfb");
        let text = "";
        let errors = "";
        child.stdio[3].on("data", (chunk) => (text += chunk));
        child.stderr.on("data", (chunk) => (errors += chunk));
        const display = await waitFor(
            "Xvfb to report its display",
            () => {
                if (this.xvfb.exited) throw new Error(`Xvfb ended: ${errors.trim()}`);
                return text.includes("\n") ? text.trim() : null;
            },
            10000,
            50,
        );
        this.display = `:${display}`;
        if (this.wayland === "nested") await this.startCompositor("x11");
    }

    // Weston on a socket of its own in a private runtime folder (Wayland
    // wants it owned by the user, mode 700): headless, or as a 1200 x 900
    // window of the virtual X server.
    async startCompositor(backend) {
        this.runtimeDir = path.join(this.tmp, "runtime");
        fs.mkdirSync(this.runtimeDir, { mode: 0o700 });
        this.waylandDisplay = `quillmoor-e2e-${process.pid}`;
        // No panel: its launcher starts a terminal when a stray click lands
        // on it, and that window then covers the client.
        const config = path.join(this.tmp, "weston.ini");
        fs.writeFileSync(config, "[core]\nidle-time=0\n\n[shell]\npanel-position=none\nlocking=false\n");
        let errors = "";
        const child = spawn(
            "weston",
            [`--backend=${backend}-backend.so`, `--socket=${this.waylandDisplay}`, `--config=${config}`, "--idle-time=0",
             ...(backend === "x11" ? ["--width=1200", "--height=900"] : ["--width=1280", "--height=1024"])],
            {
                env: { ...process.env, XDG_RUNTIME_DIR: this.runtimeDir, DISPLAY: this.display ?? "" },
                stdio: ["ignore", "ignore", "pipe"],
            },
        );
        child.stderr.on("data", (chunk) => (errors += chunk));
        const compositor = track(child, "weston");
        if (backend === "x11") this.compositor = compositor;
        else this.xvfb = compositor;
        await waitFor(
            "the compositor's socket",
            () => {
                if (compositor.exited) throw new Error(`weston ended: ${errors.trim().split("\n").slice(-5).join(" ")}`);
                return fs.existsSync(path.join(this.runtimeDir, this.waylandDisplay));
            },
            10000,
            50,
        );
        if (backend !== "x11") this.display = null;
    }

    // The catalogue server on the test port; the port is built into the
    // client under test, so a port already in use is a clear failure.
    // `extra`: more arguments of the server (another data folder, version).
    async startCatalogue(extra = []) {
        await this.requirePortFree();
        await this.launchCatalogue(this.port, extra);
    }

    // The catalogue server on `port`, once it listens.
    async launchCatalogue(port, extra = []) {
        const child = spawn(this.serverProgram, ["--port", String(port), "--log", this.requestLog, ...extra], {
            stdio: ["ignore", "pipe", "pipe"],
        });
        this.server = track(child, "catalogue server");
        let out = "";
        let errors = "";
        child.stdout.on("data", (chunk) => (out += chunk));
        child.stderr.on("data", (chunk) => (errors += chunk));
        await waitFor(
            "the catalogue server to listen",
            () => {
                if (this.server.exited) throw new Error(`the catalogue server ended: ${errors.trim()}`);
                return /^listening on .*:\d+\n/.test(out);
            },
            10000,
            50,
        );
    }

    // The catalogue server on a port of its own with nginx in front of it on
    // the test port, configured by the server's --print-nginx-config and run
    // with a prefix folder of its own (deploy/nginx/run-private-nginx.sh).
    async startCatalogueBehindNginx() {
        await this.requirePortFree();
        const upstream = await freePort();
        await this.launchCatalogue(upstream);
        const prefix = path.join(this.tmp, "nginx");
        const site = path.join(this.tmp, "nginx-site.conf");
        fs.writeFileSync(
            site,
            execFileSync(this.serverProgram, [
                "--port",
                String(upstream),
                "--print-nginx-config",
                "--nginx-listen",
                `127.0.0.1:${this.port}`,
                "--nginx-cache",
                path.join(prefix, "cache"),
            ]),
        );
        const script = path.join(path.dirname(new URL(import.meta.url).pathname), "..", "..", "deploy", "nginx",
            "run-private-nginx.sh");
        const nginx = spawn("bash", [script, prefix, site], { stdio: ["ignore", "pipe", "pipe"] });
        this.nginx = track(nginx, "nginx");
        let errors = "";
        nginx.stderr.on("data", (chunk) => (errors += chunk));
        await waitFor(
            "nginx to listen on the test port",
            async () => {
                if (this.nginx.exited) throw new Error(`nginx ended: ${errors.trim()}`);
                return await portTaken(this.port);
            },
            10000,
            50,
        );
    }

    // A lying catalogue: the real catalogue server on a port of its own and,
    // on the test port in front of it, a proxy that asks `lie(request)` first
    // and answers with what it returns ({status, headers, body}), or passes
    // the request on when it returns nothing. The lie may also return a
    // promise of either, to hold a request back until the scenario lets it
    // go. Requests the lie answered are kept in this.lied ({method, host,
    // target}); the catalogue logs the rest. `extra`: more arguments for the
    // catalogue server.
    async startLyingCatalogue(lie, extra = []) {
        await this.requirePortFree();
        const realPort = await freePort();
        await this.launchCatalogue(realPort, extra);
        this.lied = [];
        this.proxy = http.createServer(async (request, response) => {
            const answer = await lie(request);
            if (answer) {
                this.lied.push({ method: request.method, host: request.headers.host, target: request.url });
                const body = Buffer.from(answer.body ?? "");
                response.writeHead(answer.status, { "Content-Length": body.length, ...(answer.headers ?? {}) });
                response.end(body);
                return;
            }
            const upstream = http.request(
                { host: "127.0.0.1", port: realPort, method: request.method, path: request.url, headers: request.headers },
                (answered) => {
                    response.writeHead(answered.statusCode, answered.headers);
                    answered.pipe(response);
                },
            );
            upstream.on("error", () => response.destroy());
            request.pipe(upstream);
        });
        await new Promise((resolve, reject) => {
            this.proxy.once("error", reject);
            this.proxy.listen(this.port, "127.0.0.1", resolve);
        });
    }

    // The requests the lying catalogue answered itself.
    liedTo(match) {
        return (this.lied ?? []).filter(match);
    }

    async requirePortFree() {
        if (await portTaken(this.port)) {
            throw new Error(
                `port ${this.port} is already in use on 127.0.0.1; the end-to-end client is built ` +
                    `for it (CMake cache variable QUILLMOOR_E2E_PORT): free it or configure another port`,
            );
        }
    }

    async stopCatalogue() {
        if (this.proxy) {
            this.proxy.closeAllConnections();
            await new Promise((resolve) => this.proxy.close(resolve));
            this.proxy = null;
        }
        await stop(this.nginx);
        this.nginx = null;
        await stop(this.server);
        this.server = null;
        if (this.hostile) {
            const server = this.hostile;
            this.hostile = null;
            server.closeAllConnections?.();
            await new Promise((resolve) => server.close(resolve));
        }
    }

    // A lying catalogue on the test port instead of the bundled server: a
    // loopback server of this test that answers the paths it is given and
    // 404 to the rest, whatever host was asked for, and logs every request
    // as the catalogue server does. A route is a page (HTML text) or
    // {status, location, body}.
    async startHostileCatalogue(routes) {
        await this.requirePortFree();
        const server = http.createServer((request, response) => {
            let body = 0;
            request.on("data", (chunk) => (body += chunk.length));
            request.on("end", () => {
                fs.appendFileSync(
                    this.requestLog,
                    `${request.method} ${request.headers.host} ${request.url.replaceAll(" ", "%20")} ${body}\n`,
                );
                const route = routes[request.url];
                const answer =
                    route === undefined
                        ? { status: 404, body: "<html><body>missing</body></html>" }
                        : typeof route === "string"
                          ? { status: 200, body: route }
                          : route;
                const headers = { "Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-store" };
                if (answer.location) headers.Location = answer.location;
                response.writeHead(answer.status ?? 200, headers);
                response.end(answer.body ?? "");
            });
        });
        await new Promise((resolve, reject) => {
            server.once("error", reject);
            server.listen(this.port, "127.0.0.1", resolve);
        });
        this.hostile = server;
    }

    // The recording stand-in for the desktop's default handler: the first
    // "xdg-open" on the client's PATH appends its arguments to a file.
    makeFakeOpener() {
        const bin = path.join(this.tmp, "bin");
        fs.mkdirSync(bin, { recursive: true });
        const script = path.join(bin, "xdg-open");
        fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$*" >>'${this.openedLog}'\n`, { mode: 0o755 });
        return bin;
    }

    openedAddresses() {
        if (!fs.existsSync(this.openedLog)) return [];
        return fs.readFileSync(this.openedLog, "utf8").split("\n").filter(Boolean);
    }

    async startClient() {
        this.cdpPort = await freePort();
        const env = {
            ...process.env,
            DISPLAY: this.display,
            APPDATA: this.appData,
            PATH: `${this.makeFakeOpener()}:${process.env.PATH}`,
            QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${this.cdpPort}`,
        };
        delete env.QT_QPA_PLATFORM;
        delete env.WAYLAND_DISPLAY;
        delete env.QT_SCALE_FACTOR;
        if (this.scale !== 1) env.QT_SCALE_FACTOR = String(this.scale);
        if (this.wayland) {
            delete env.DISPLAY;
            env.QT_QPA_PLATFORM = "wayland";
            env.WAYLAND_DISPLAY = this.waylandDisplay;
            env.XDG_RUNTIME_DIR = this.runtimeDir;
        }
        const log = fs.openSync(this.clientLog, "w");
        const child = spawn(this.clientProgram, [], { env, stdio: ["ignore", log, log], detached: true });
        fs.closeSync(log);
        this.client = track(child, "client", true);
        if (this.wayland) {
            // No X tools here: the window's pages are watched over the
            // debugging port instead.
            this.window = null;
            this.geometry = null;
            return await this.connectToPages();
        }
        this.window = await waitFor(
            "the client's window",
            () => {
                if (this.client.exited) throw new Error(`the client ended with ${this.client.code}`);
                return this.xdotool("search", "--onlyvisible", "--pid", String(child.pid), "--name", "Quillmoor")
                    .split("\n")[0]
                    .trim();
            },
            20000,
        );
        const info = this.xdotool("getwindowgeometry", "--shell", this.window);
        const value = (key) => Number(new RegExp(`^${key}=(-?\\d+)`, "m").exec(info)[1]);
        this.geometry = { x: value("X"), y: value("Y"), width: value("WIDTH"), height: value("HEIGHT") };
        await this.connectToPages();
    }

    async connectToPages() {
        const versionUrl = `http://127.0.0.1:${this.cdpPort}/json/version`;
        await waitFor("the web engine's debugging port", async () => (await fetch(versionUrl)).ok, 20000, 200);
        this.browser = await chromium.connectOverCDP(`http://127.0.0.1:${this.cdpPort}`, {
            noDefaults: true,
            timeout: 20000,
        });
    }

    // A fresh debugging connection to the running client (a page whose
    // windows were refused can leave the old one waiting for them).
    async reconnect() {
        await Promise.race([this.browser.close().catch(() => {}), sleep(2000)]);
        this.browser = await chromium.connectOverCDP(`http://127.0.0.1:${this.cdpPort}`, {
            noDefaults: true,
            timeout: 20000,
        });
    }

    async stopClient() {
        if (this.browser) {
            await Promise.race([this.browser.close().catch(() => {}), sleep(2000)]);
            this.browser = null;
        }
        await stop(this.client);
        this.client = null;
    }

    async stopEverything() {
        await this.stopClient();
        await this.stopCatalogue();
        await stop(this.compositor);
        this.compositor = null;
        await stop(this.xvfb);
        this.xvfb = null;
        this.display = null;
        fs.rmSync(this.tmp, { recursive: true, force: true });
        tempFolders.delete(this.tmp);
    }

    xdotool(...args) {
        return execFileSync("xdotool", args, {
            env: { ...process.env, DISPLAY: this.display },
            encoding: "utf8",
            timeout: 10000,
        });
    }

    // Types text into the line edit that has the keyboard focus, replacing
    // what it holds, and makes sure all of it arrived. xdotool types a
    // character that is not on the keyboard by binding it to a spare key
    // for one keystroke and unbinding it right after; a client busy enough
    // to read the changed keyboard map only after the unbinding gets a key
    // without a character and drops it. So the edit's text is read back
    // (select all, copy, the clipboard) and typed again until it is right.
    // Returns the number of attempts.
    async typeText(text, attempts = 5) {
        let held = null;
        for (let attempt = 1; attempt <= attempts; ++attempt) {
            this.xdotool("key", "--clearmodifiers", "ctrl+a");
            this.xdotool("type", "--delay", "120", text);
            this.xdotool("key", "--clearmodifiers", "ctrl+a");
            this.xdotool("key", "--clearmodifiers", "ctrl+c");
            held = await waitFor("the typed text to be copied", () => (this.clipboard() === text ? text : null), 3000).catch(
                () => this.clipboard(),
            );
            if (held === text) return attempt;
            console.log(`typing "${text}" gave "${held}" (attempt ${attempt})`);
        }
        throw new Error(`typed "${text}" ${attempts} times, the edit holds "${held}"`);
    }

    // The text on the clipboard; null when there is none.
    clipboard() {
        try {
            return execFileSync("xclip", ["-o", "-selection", "clipboard"], {
                env: { ...process.env, DISPLAY: this.display },
                encoding: "utf8",
                timeout: 5000,
                stdio: ["ignore", "pipe", "ignore"],
            });
        } catch {
            return null;
        }
    }

    // Clicks at a point given relative to the client's window.
    // (A synchronous move to where the pointer already is would wait for
    // ever, so the pointer first moves next to the point.)
    clickWindow(x, y) {
        const [sx, sy] = [String(this.geometry.x + x), String(this.geometry.y + y)];
        this.xdotool("mousemove", "--sync", String(this.geometry.x + x + 3), String(this.geometry.y + y + 3));
        this.xdotool("mousemove", "--sync", sx, sy);
        this.xdotool("click", "1");
    }

    focusWindow() {
        this.xdotool("windowfocus", "--sync", this.window);
    }

    // Every page of the client's web views.
    pages() {
        return this.browser.contexts().flatMap((context) => context.pages());
    }

    // The page whose address satisfies `match` (a function, or a text the
    // address ends with), once its document has loaded.
    async page(what, match, ms = 20000) {
        const test = typeof match === "function" ? match : (url) => url.endsWith(match);
        return await this.explainPages(waitFor(
            `a page showing ${what}`,
            async () => {
                for (const page of this.pages()) {
                    if (!test(page.url())) continue;
                    const state = await page.evaluate(() => document.readyState).catch(() => null);
                    if (state === "complete") return page;
                }
                return null;
            },
            ms,
            200,
        ));
    }

    // Adds the addresses of the pages on show to a failure.
    async explainPages(promise) {
        try {
            return await promise;
        } catch (error) {
            const urls = this.browser ? this.pages().map((page) => page.url()) : [];
            error.message += `; pages now: ${urls.join(", ") || "none"}`;
            throw error;
        }
    }

    // The size in which the page is shown ([0, 0] in a pane of no width).
    async viewportOf(page) {
        return await page.evaluate(() => [window.innerWidth, window.innerHeight]);
    }

    // The request log of the catalogue server: {method, host, target, body}.
    requests() {
        if (!fs.existsSync(this.requestLog)) return [];
        return fs
            .readFileSync(this.requestLog, "utf8")
            .split("\n")
            .filter(Boolean)
            .map((line) => {
                const [method, host, target, body] = line.split(" ");
                return { method, host, target, body: Number(body), line };
            });
    }

    async waitForRequest(what, match, ms = 20000) {
        return await waitFor(`the catalogue server to log ${what}`, () => this.requests().find(match), ms, 100);
    }

    // The sample catalogue the server serves by default, beside its program.
    sampleCatalogue() {
        return path.join(path.dirname(this.serverProgram), "share", "quillmoor-catalogue", "sample");
    }

    // A copy of the sample catalogue that a scenario may change; the server
    // reads its files at every request.
    copyCatalogue() {
        const copy = path.join(this.tmp, "catalogue");
        fs.cpSync(this.sampleCatalogue(), copy, { recursive: true });
        return copy;
    }

    // Windows of the client's process with the given title (visible ones).
    windowsNamed(name) {
        try {
            return this.xdotool("search", "--onlyvisible", "--pid", String(this.client.pid), "--name", name)
                .split("\n")
                .map((line) => line.trim())
                .filter(Boolean);
        } catch {
            return []; // xdotool fails when nothing matches
        }
    }

    configFolder() {
        return path.join(this.root, "config");
    }

    settingsFile() {
        return path.join(this.root, "config", "play.ini");
    }

    dataFolder() {
        return path.join(this.root, "data");
    }

    // The share (0 to 1) of strongly red pixels in a rectangle of the
    // client's window (window coordinates).
    redShare(x, y, width, height) {
        const file = path.join(this.tmp, "window.png");
        execFileSync("import", ["-window", this.window, file], {
            env: { ...process.env, DISPLAY: this.display },
            timeout: 10000,
        });
        const share = execFileSync(
            "convert",
            [file, "-crop", `${width}x${height}+${x}+${y}`, "+repage", "-fuzz", "25%", "-fill", "black", "+opaque",
             "red", "-fill", "white", "-opaque", "red", "-format", "%[fx:mean]", "info:"],
            { encoding: "utf8", timeout: 10000 },
        );
        return Number(share.trim());
    }

    // A screenshot of the whole display, kept for a failed scenario.
    screenshot(file) {
        try {
            execFileSync("import", ["-window", "root", file], {
                env: { ...process.env, DISPLAY: this.display },
                timeout: 10000,
            });
            return true;
        } catch {
            return false;
        }
    }
}
