// Drives the client or the baseline over the web engine's debugging port for
// the start-up and play rows; prints one number (or "ok") on standard output.
//
//   drive.mjs loaded CDP_PORT SUFFIX...    epoch ms at which the last of the
//                                          pages ending so finished loading
//   drive.mjs play CDP_PORT ID             the client plays game ID from the
//                                          offline page; "ok" once it plays
//   drive.mjs switch CDP_PORT FIRST SECOND the client plays FIRST, shows the
//                                          offline page and plays SECOND as
//                                          soon as it is there: ms from that
//                                          click to SECOND's first frame
//   drive.mjs bare-switch CDP_PORT MOVIE   the baseline's player page plays
//                                          its movie, then MOVIE: ms from
//                                          that call to MOVIE's first frame
//
// First frame: the first animation frame after which the player's canvas has
// a pixel that is not black (read right after the player drew it).
import { chromium } from "playwright-core";

const [command, port, ...rest] = process.argv.slice(2);

function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
}

async function waitFor(what, probe, ms = 30000, every = 25) {
    const end = Date.now() + ms;
    for (;;) {
        const value = await probe().catch(() => null);
        if (value) return value;
        if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
        await sleep(every);
    }
}

async function connect() {
    const url = `http://127.0.0.1:${port}`;
    await waitFor("the debugging port", async () => (await fetch(`${url}/json/version`)).ok, 30000, 20);
    return await chromium.connectOverCDP(url, { noDefaults: true, timeout: 30000 });
}

function pages(browser) {
    return browser.contexts().flatMap((c) => c.pages());
}

async function page(browser, what, test) {
    return await waitFor(what, async () => {
        for (const p of pages(browser)) {
            if (!test(p.url())) continue;
            if ((await p.evaluate(() => document.readyState).catch(() => null)) === "complete") return p;
        }
        return null;
    });
}

async function click(p, selector) {
    const box = await waitFor(`${selector}`, () =>
        p.evaluate((s) => {
            const e = document.querySelector(s);
            if (!e) return null;
            e.scrollIntoView({ block: "center" });
            const r = e.getBoundingClientRect();
            return r.width > 0 ? { x: r.left + Math.min(r.width / 2, 10), y: r.top + r.height / 2 } : null;
        }, selector),
    );
    await p.mouse.click(box.x, box.y);
}

// Installed in a player page before its movie starts: wraps the animation
// frame callbacks so the canvas is read right after the player drew.
function watchFirstFrame() {
    if (window.qmWatch) return true;
    window.qmWatch = true;
    window.qmFirstFrame = 0;
    const probe = document.createElement("canvas");
    probe.width = probe.height = 16;
    const ctx = probe.getContext("2d", { willReadFrequently: true });
    const check = () => {
        const p = document.getElementById("player");
        if (p && p === window.qmOldPlayer) return; // the previous movie's
        const c = p && p.shadowRoot && p.shadowRoot.querySelector("canvas");
        if (!c || !c.width || !c.height) return;
        ctx.clearRect(0, 0, 16, 16);
        ctx.drawImage(c, 0, 0, 16, 16);
        const d = ctx.getImageData(0, 0, 16, 16).data;
        for (let i = 0; i < d.length; i += 4)
            if (d[i] | d[i + 1] | d[i + 2]) {
                window.qmFirstFrame = performance.timeOrigin + performance.now();
                return;
            }
    };
    // Moments on the way to the first frame, for the breakdown on standard
    // error: the page shown, the movie handed over, the player element made.
    window.qmMarks = {};
    const mark = (name) => {
        if (!window.qmMarks[name]) window.qmMarks[name] = performance.timeOrigin + performance.now();
    };
    if (document.visibilityState === "visible") mark("visible");
    document.addEventListener("visibilitychange", () => document.visibilityState === "visible" && mark("visible"));
    const marked = (load) =>
        function (...args) {
            mark("load");
            return load.apply(this, args);
        };
    if (window.qmLoad) window.qmLoad = marked(window.qmLoad);
    else {
        // The page is still loading: its script defines qmLoad later.
        let load;
        Object.defineProperty(window, "qmLoad", {
            configurable: true,
            get: () => load,
            set: (f) => (load = marked(f)),
        });
    }
    new MutationObserver(() => {
        const p = document.getElementById("player");
        if (p && p !== window.qmOldPlayer) mark("player");
    }).observe(document.documentElement, { childList: true, subtree: true });
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) =>
        raf((t) => {
            callback(t);
            if (!window.qmFirstFrame) check();
        });
    return true;
}

const isPlayer = (url) => url.startsWith("quillmoor-player://") && url.endsWith("/player.html");

async function playing(p) {
    return await p.evaluate(() => window.qmState && qmState().state === "playing").catch(() => false);
}

async function playFromOffline(browser, id, exclude = new Set()) {
    const left = await page(browser, "the category list", (u) => u.endsWith("/left.html"));
    await click(left, 'a[href="torvanelle_local_new"]');
    const local = await page(browser, "the offline page", (u) => u.endsWith("/local_new.html"));
    // BENCH_CHOOSE_MS: time the user takes to choose (default none), to tell
    // the cost of a spare host still getting ready from the rest.
    await sleep(Number(process.env.BENCH_CHOOSE_MS || 0));
    // A spare player page (there when a game played before) gets the watch
    // before the click, so its first frame is seen.
    for (const p of pages(browser))
        if (isPlayer(p.url()) && !exclude.has(p)) await p.evaluate(watchFirstFrame).catch(() => {});
    const clicked = Date.now();
    await click(local, `a.name[href$="_${id}"]`);
    const player = await waitFor(
        `game ${id} to play`,
        async () => {
            for (const p of pages(browser)) {
                if (!isPlayer(p.url()) || exclude.has(p)) continue;
                await p.evaluate(watchFirstFrame).catch(() => {});
                if (await playing(p)) return p;
            }
            return null;
        },
        60000,
    );
    return { player, clicked };
}

async function firstFrame(p) {
    return await waitFor("the first frame", () => p.evaluate(() => window.qmFirstFrame), 60000, 20);
}

const browser = await connect();
try {
    if (command === "loaded") {
        const times = [];
        for (const suffix of rest) {
            const p = await page(browser, suffix, (u) => u.endsWith(suffix));
            times.push(await waitFor("the load event", () => p.evaluate(() => performance.timing.loadEventEnd)));
        }
        console.log(Math.max(...times));
    } else if (command === "play") {
        await playFromOffline(browser, rest[0]);
        console.log("ok");
    } else if (command === "switch") {
        const first = await playFromOffline(browser, rest[0]);
        await firstFrame(first.player);
        const second = await playFromOffline(browser, rest[1], new Set([first.player]));
        const shown = Math.round((await firstFrame(second.player)) - second.clicked);
        // Where the time went (a mark the watch came too late for is "-";
        // the page's start and load come from its own timing records).
        const marks = await second.player
            .evaluate(() => {
                const t0 = performance.timeOrigin;
                const nav = performance.getEntriesByType("navigation")[0];
                const marks = { page: t0, loaded: nav && nav.loadEventEnd ? t0 + nav.loadEventEnd : 0 };
                return Object.assign(marks, window.qmMarks);
            })
            .catch(() => ({}));
        const at = (name) => (marks[name] ? `${Math.round(marks[name] - second.clicked)}` : "-");
        console.error(
            `  ms after the click: player page started ${at("page")}, loaded ${at("loaded")}, shown ${at("visible")}, ` +
                `movie handed over ${at("load")}, player made ${at("player")}, first frame ${shown}`,
        );
        console.log(shown);
    } else if (command === "bare-switch") {
        const p = await page(browser, "the player page", (u) => u.endsWith("/player.html"));
        await waitFor("the first movie to play", () => playing(p), 60000);
        await waitFor("its first frame", async () => {
            await p.evaluate(watchFirstFrame);
            return await p.evaluate(() => window.qmFirstFrame);
        });
        const started = await p.evaluate((movie) => {
            window.qmFirstFrame = 0;
            window.qmOldPlayer = document.getElementById("player");
            const t = performance.timeOrigin + performance.now();
            qmLoad(movie, "showAll", 2, null);
            return t;
        }, rest[0]);
        console.log(Math.round((await firstFrame(p)) - started));
    } else {
        throw new Error(`unknown command ${command}`);
    }
} finally {
    await Promise.race([browser.close().catch(() => {}), sleep(2000)]);
}
