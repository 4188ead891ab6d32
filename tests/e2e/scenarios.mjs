// The end-to-end scenarios of browsing. Each gets a fresh harness (display,
// catalogue server, client with an empty application-data folder) and the
// `expect (what, condition, detail)` check function of run.mjs.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { kHostName, sleep, waitFor } from "./harness.mjs";

// Points of the native widgets in the window, from the frame's fixed layout
// of a 970 x 630 window with a reachable catalogue: the main column starts 185
// pixels from the window's left edge, the main bar 39 pixels from its top and
// is 27 pixels high; the tabs are 64 pixels wide (the last 65), then come the
// keyword box (120), the search-type list (80) and the submit button (43),
// which ends at the main column's right edge (775).
const kBarY = 52;
const kTabX = { list: 217, current: 281, local: 345, settings: 409, about: 473 };
const kKeywordBox = { x: 582, y: kBarY };
const kSearchType = { x: 687, y: kBarY };
const kSubmit = { x: 753, y: kBarY };

// Category names of the catalogue and the search-type list (index = number).
const kCategories = [
    "全部",
    "动作类",
    "休闲类",
    "射击类",
    "体育类",
    "敏捷类",
    "益智类",
    "搞笑类",
    "冒险类",
    "棋牌类",
    "策略类",
    "经营类",
    "儿童类",
    "双人类",
];

// Text in code page 936, as bytes.
function gbk(text) {
    return execFileSync("python3", ["-c", "import sys; sys.stdout.buffer.write(sys.argv[1].encode('gbk'))", text]);
}

// Text in code page 936 with every byte outside the safe ASCII set as %XX.
function gbkEscaped(text) {
    return [...gbk(text)]
        .map((b) =>
            /[A-Za-z0-9\-_.!~*'()]/.test(String.fromCharCode(b)) && b < 0x80
                ? String.fromCharCode(b)
                : "%" + b.toString(16).toUpperCase().padStart(2, "0"),
        )
        .join("");
}

// A minimal movie: the header of an empty uncompressed SWF file.
const kMovie = Buffer.from([0x46, 0x57, 0x53, 0x0a, 0x10, 0x00, 0x00, 0x00]);

function iniText(file) {
    return fs.existsSync(file) ? JSON.stringify(fs.readFileSync(file, "latin1")) : "(no play.ini)";
}

function readIni(file) {
    if (!fs.existsSync(file)) return {};
    const values = {};
    for (const line of fs.readFileSync(file, "latin1").split(/\r?\n/)) {
        const m = /^([^=\[]+)=(.*)$/.exec(line);
        if (m) values[m[1].trim()] = m[2];
    }
    return values;
}

async function heading(page) {
    return (await page.textContent("h1")).trim();
}

// Starts everything with a reachable catalogue and waits for the three start
// pages; returns them.
async function startOnline(h) {
    await h.startDisplay();
    await h.startCatalogue();
    await h.startClient();
    return {
        left: await h.page("the category list", h.webRoot + "left.html"),
        main: await h.page("the recommendations", h.webRoot + "tuijian.html"),
        side: await h.page("the top list", h.webRoot + "bang/0_bang.html"),
    };
}

function requestsFor(h, page) {
    return h.requests().filter((r) => r.target === `/flash/clientweb/${page}`);
}

// Every request of a page the client loads itself is a POST of the 26-byte
// marker to the catalogue host.
async function expectOwnLoad(h, expect, page, times = 1) {
    await h.waitForRequest(page, (r) => r.target === `/flash/clientweb/${page}`);
    await waitFor(`${times} request(s) of ${page}`, () => requestsFor(h, page).length >= times, 5000);
    const requests = requestsFor(h, page);
    expect(
        `${page} requested ${times} time(s), each as a POST with a 26-byte body on the catalogue host`,
        requests.length === times &&
            requests.every((r) => r.method === "POST" && r.body === 26 && r.host === `${kHostName}:${h.port}`),
        requests.map((r) => r.line).join(" | "),
    );
}

// The element's box in its page, scrolled into view, once it is there and
// has a size.
function elementBox(page, selector) {
    return waitFor(`${selector} in ${page.url()}`, () =>
        page.evaluate((s) => {
            const element = document.querySelector(s);
            if (!element) return null;
            element.scrollIntoView({ block: "center" });
            const r = element.getBoundingClientRect();
            return r.width > 0 && r.height > 0 ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;
        }, selector),
    );
}

// Clicks an element of a page with the mouse, as a user would. (Playwright's
// own click waits for the navigation it started, which the client cancels,
// and its element handles need a newer engine than the client's.)
async function clickElement(page, selector) {
    const box = await elementBox(page, selector);
    await page.mouse.click(box.x + Math.min(box.width / 2, 10), box.y + box.height / 2);
}

async function clickLink(page, href) {
    await clickElement(page, `a[href="${href}"]`);
}

// Where the page's view starts on the screen: the pointer of the virtual X
// server is moved over the window until the page sees it.
async function viewOrigin(h, page) {
    await page.evaluate(() => {
        window.qmPointer = null;
        window.addEventListener(
            "mousemove",
            (e) => (window.qmPointer = [e.screenX - e.clientX, e.screenY - e.clientY]),
            { capture: true },
        );
    });
    const { width, height } = h.geometry;
    for (const fy of [0.5, 0.35, 0.7]) {
        for (const fx of [0.5, 0.1, 0.9, 0.3, 0.7]) {
            const [x, y] = [Math.round(width * fx), Math.round(height * fy)];
            h.xdotool("mousemove", "--sync", String(h.geometry.x + x + 3), String(h.geometry.y + y + 3));
            h.xdotool("mousemove", "--sync", String(h.geometry.x + x), String(h.geometry.y + y));
            const origin = await waitFor("the pointer over the page", () => page.evaluate(() => window.qmPointer), 400, 50).catch(
                () => null,
            );
            if (origin) return origin;
        }
    }
    throw new Error(`the pointer never reached ${page.url()}`);
}

// Clicks an element with the pointer of the virtual X server, as the user
// does: new windows and hand-overs to the desktop answer only such a click
// (a click made inside the engine through its debugging port is no act of
// the user on the client's window).
async function userClick(h, page, selector) {
    const box = await elementBox(page, selector);
    const [ox, oy] = await viewOrigin(h, page);
    const x = Math.round(ox + box.x + Math.min(box.width / 2, 10));
    const y = Math.round(oy + box.y + box.height / 2);
    // (A synchronous move to where the pointer already is would wait for ever.)
    h.xdotool("mousemove", "--sync", String(x + 3), String(y + 3));
    h.xdotool("mousemove", "--sync", String(x), String(y));
    h.xdotool("click", "1");
}

// A page of a lying catalogue: plain HTML in UTF-8 with a heading.
function hostilePage(title, body) {
    return `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${title}</title></head><body><h1>${title}</h1>${body}</body></html>`;
}

// The three start pages of a lying catalogue; `pages` replaces some of them.
function hostileCatalogue(pages) {
    const root = "/flash/clientweb/";
    return {
        [root + "left.html"]: hostilePage("游戏分类", '<a href="torvanelle_caregory_1">动作类</a>'),
        [root + "tuijian.html"]: hostilePage("推荐游戏", "<p>nothing</p>"),
        [root + "bang/0_bang.html"]: hostilePage("热门游戏排行", "<p>nothing</p>"),
        ...Object.fromEntries(Object.entries(pages).map(([path, page]) => [root + path, page])),
    };
}

async function startHostile(h, pages) {
    await h.startDisplay();
    await h.startHostileCatalogue(hostileCatalogue(pages));
    await h.startClient();
    return {
        left: await h.page("the category list", h.webRoot + "left.html"),
        main: await h.page("the recommendations", h.webRoot + "tuijian.html"),
        side: await h.page("the top list", h.webRoot + "bang/0_bang.html"),
    };
}

// Requests that reached the test's server for any host but the catalogue's.
function strayRequests(h) {
    return h.requests().filter((r) => r.host !== `${kHostName}:${h.port}`);
}

// The game links of a page, one per game: [{href, id}].
async function gameLinks(page) {
    const hrefs = await waitFor(`game links in ${page.url()}`, async () => {
        const found = await page.evaluate(() =>
            Array.from(document.querySelectorAll("a[href*='torvanelle_game_']")).map((a) => a.getAttribute("href")),
        );
        return found.length > 0 ? found : null;
    });
    const seen = new Map();
    for (const href of hrefs) {
        const m = /torvanelle_game_.*_(\d+)$/.exec(href);
        if (m && !seen.has(m[1])) seen.set(m[1], { href, id: Number(m[1]) });
    }
    return [...seen.values()];
}

function isPlayerUrl(url) {
    return url.startsWith("quillmoor-player://") && url.endsWith("/player.html");
}

// The pages of the web player now open.
function playerPages(h) {
    return h.pages().filter((p) => isPlayerUrl(p.url()));
}

// The player pages that play a movie now.
async function playingPlayers(h) {
    const playing = [];
    for (const page of playerPages(h)) {
        const s = await page.evaluate(() => (window.qmState ? qmState() : null)).catch(() => null);
        if (s && s.state === "playing" && s.playing) playing.push(page);
    }
    return playing;
}

// Waits until the web player plays a movie; returns its page.
async function waitForPlaying(h, what) {
    return await h.explainPages(
        waitFor(
            what,
            async () => {
                for (const page of playerPages(h)) {
                    const s = await page.evaluate(() => (window.qmState ? qmState() : null)).catch(() => null);
                    if (s && s.state === "playing" && s.playing) return page;
                }
                return null;
            },
            30000,
            200,
        ),
    );
}

// Clicks a game of the all-games list (the list tab), as a user picks one.
async function pickFromList(h, game) {
    h.focusWindow();
    h.clickWindow(kTabX.list, kBarY);
    const all = await h.page("all games", h.webRoot + "subject.html");
    await clickLink(all, game.href);
}

// The movies written for the game host's tests (tests/support/make_test_movies.py).
function writeTestMovies(folder) {
    const script = path.join(path.dirname(new URL(import.meta.url).pathname), "..", "support", "make_test_movies.py");
    execFileSync("python3", [script, folder]);
    return (name) => path.join(folder, name);
}

// A game of the library whose movie is a copy of `movie`.
function addGame(h, id, name, movie) {
    const folder = path.join(h.dataFolder(), String(id));
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, "config.ini"), gbk(`[main]\r\nname=${name}\r\nswf=${id}.swf\r\ngif=${id}\r\n`));
    fs.copyFileSync(movie, path.join(folder, `${id}.swf`));
    fs.writeFileSync(path.join(folder, String(id)), Buffer.from("GIF89a"));
    return folder;
}

// Plays game `id` from the offline page and returns its player page, playing
// and listening to what its movie traces (window.qmTraces), once it is a
// page other than `previous`.
async function playFromOfflinePage(h, id, previous = null) {
    h.focusWindow();
    h.clickWindow(kTabX.local, kBarY);
    const local = await h.page("the new local games", "/html/local_new.html");
    await clickElement(local, `a.name[href$="_${id}"]`);
    const player = await h.page(
        `the player of game ${id}`,
        (url) => url.startsWith("quillmoor-player://") && url.endsWith("/player.html") && url !== previous,
        30000,
    );
    await waitFor(
        `game ${id} to play and be listened to`,
        () =>
            player
                .evaluate(() => {
                    const s = window.qmState ? qmState() : null;
                    const p = document.getElementById("player");
                    if (!s || s.state !== "playing" || !p) return false;
                    if (!window.qmTraces) {
                        window.qmTraces = [];
                        p.traceObserver = (m) => qmTraces.push(String(m));
                    }
                    return true;
                })
                .catch(() => false),
        30000,
        200,
    );
    return player;
}

async function waitForTrace(player, what, pattern, ms = 20000) {
    return await waitFor(
        what,
        async () => {
            const traces = await player.evaluate(() => window.qmTraces || []).catch(() => []);
            return traces.find((t) => pattern.test(t)) ?? null;
        },
        ms,
        200,
    );
}

// Starts everything with a lying catalogue (harness.startLyingCatalogue) in
// front of the real one and waits for the recommendations.
async function startLying(h, lie) {
    await h.startDisplay();
    await h.startLyingCatalogue(lie);
    await h.startClient();
    return { main: await h.page("the recommendations", h.webRoot + "tuijian.html") };
}

// The list of every game (the list tab) in the main pane.
async function allGames(h) {
    h.focusWindow();
    h.clickWindow(kTabX.list, kBarY);
    return await h.page("all games", h.webRoot + "subject.html");
}

// The address of the game link of a game id in a page.
async function gameLink(page, id) {
    return await waitFor(`a link of game ${id}`, () =>
        page.evaluate((id) => {
            const link = [...document.querySelectorAll("a[href*='torvanelle_game_']")].find((a) =>
                a.getAttribute("href").endsWith(`_${id}`),
            );
            return link ? link.getAttribute("href") : null;
        }, id),
    );
}

// A game player page whose movie runs, if any (leaving out the pages of
// `except`).
async function playing(h, except = new Set()) {
    for (const page of h.pages()) {
        if (!isPlayer(page.url()) || except.has(page)) continue;
        const state = await page.evaluate(() => (window.qmState ? qmState().state : null)).catch(() => null);
        if (state === "playing") return page;
    }
    return null;
}

// How often the game players were given the keyboard (the play view does so
// whenever it is shown) since the last call.
async function countFocus(h) {
    let count = 0;
    for (const page of h.pages()) {
        if (!isPlayer(page.url())) continue;
        count += await page
            .evaluate(() => {
                if (!window.qmFocusWrapped) {
                    const focus = window.qmFocus;
                    window.qmFocusWrapped = true;
                    window.qmFocusCounted = 0;
                    window.qmFocus = (...args) => {
                        window.qmFocusCounted += 1;
                        return focus ? focus(...args) : undefined;
                    };
                    return 0;
                }
                const counted = window.qmFocusCounted;
                window.qmFocusCounted = 0;
                return counted;
            })
            .catch(() => 0);
    }
    return count;
}

function isPlayer(url) {
    return url.startsWith("quillmoor-player://") && url.endsWith("/player.html");
}

// Requests of a game's movie that reached the catalogue (not the lie).
function movieRequests(h, id) {
    return h.requests().filter((r) => r.target === `/game/${id}.swf`);
}

function sampleMovie(h, id) {
    return path.join(path.dirname(h.serverProgram), "share", "quillmoor-catalogue", "sample", "game", `${id}.swf`);
}

function leftovers(folder) {
    return fs.existsSync(folder) ? fs.readdirSync(folder).filter((n) => n.endsWith(".tmp")) : [];
}

export const scenarios = {
    // After start: the category list under its title page on the left, the
    // recommendations in the main pane, the top list under its title page on
    // the right; each remote page requested once as the client's own POST.
    async start_panes(h, expect) {
        const { left, main, side } = await startOnline(h);
        expect("the left pane shows the category list", (await heading(left)) === "游戏分类");
        expect("the main pane shows the recommendations", (await heading(main)) === "推荐游戏");
        expect("the side pane shows the top list", (await heading(side)) === "热门游戏排行");
        const leftTitle = await h.page("the category title page", "/html/catalog_title.html");
        const sideTitle = await h.page("the top list title page", "/html/hotest_title.html");
        const [lw, lh] = await h.viewportOf(left);
        const [mw, mh] = await h.viewportOf(main);
        const [sw, sh] = await h.viewportOf(side);
        const [ltw, lth] = await h.viewportOf(leftTitle);
        const [stw, sth] = await h.viewportOf(sideTitle);
        expect("the title pages are 26 pixels high", lth === 26 && sth === 26, `${lth}, ${sth}`);
        expect("each title page is as wide as its list", ltw === lw && stw === sw, `${ltw}/${lw}, ${stw}/${sw}`);
        expect(
            "the three panes share the window's width (left and side about 170, main about 590)",
            lw > 120 && lw < 220 && sw > 120 && sw < 220 && mw > 540 && mw <= 590 && lw + mw + sw < 970,
            `${lw}, ${mw}, ${sw}`,
        );
        expect("the panes have the same height", lh === mh && mh === sh && lh > 400, `${lh}, ${mh}, ${sh}`);
        for (const page of ["left.html", "tuijian.html", "bang/0_bang.html"]) await expectOwnLoad(h, expect, page);
        const clicked = h.requests().filter((r) => r.target.includes("torvanelle"));
        expect("no internal link reached the server", clicked.length === 0, clicked.map((r) => r.line).join(" | "));
    },

    // A category in the list: its games in the main pane, its top list in the
    // side pane; the list page itself stays.
    async category_click(h, expect) {
        const { left, side } = await startOnline(h);
        // The list tab without a category: every game.
        h.focusWindow();
        h.clickWindow(kTabX.list, kBarY);
        const all = await h.page("all games", h.webRoot + "subject.html");
        expect("the list tab shows all games", (await heading(all)) === "全部游戏", await heading(all));

        const showsCategory = async (category) => {
            const list = await h.page(`the list of category ${category}`, h.webRoot + `list/${category}.html`);
            expect(
                `the main pane shows the games of category ${category}`,
                (await heading(list)).startsWith(kCategories[category]),
                await heading(list),
            );
            const games = await list.$$eval("a[href*='torvanelle_game_']", (links) => links.length);
            expect(`the list of category ${category} shows games`, games > 0, `${games} game links`);
            const [mw] = await h.viewportOf(list);
            expect("the list is shown in the main pane", mw > 540 && mw <= 590, `width ${mw}`);
            await waitFor(`the side pane's top list of category ${category}`, () =>
                side.url().endsWith(`bang/${category}_bang.html`),
            );
            await h.page(`the top list of category ${category}`, h.webRoot + `bang/${category}_bang.html`);
            expect(
                `the side pane shows the top list of category ${category}`,
                (await heading(side)) === `${kCategories[category]}排行`,
                await heading(side),
            );
            await expectOwnLoad(h, expect, `list/${category}.html`);
            await expectOwnLoad(h, expect, `bang/${category}_bang.html`);
            return list;
        };

        await clickLink(left, "torvanelle_caregory_3");
        const list = await showsCategory(3);
        expect("the category list stays in the left pane", left.url() === h.webRoot + "left.html", left.url());
        expect("the category list was not loaded again", requestsFor(h, "left.html").length === 1);

        // The same category again: the top list keeps its page.
        await clickLink(left, "torvanelle_caregory_3");
        await sleep(1500);
        expect("the same category does not reload the top list", requestsFor(h, "bang/3_bang.html").length === 1);
        // The list tab again: the list keeps the category.
        h.clickWindow(kTabX.list, kBarY);
        await sleep(1500);
        expect("the list tab keeps the category shown", list.url() === h.webRoot + "list/3.html", list.url());
        expect("all games were not loaded again", requestsFor(h, "subject.html").length === 1);

        // A category link in the main pane's own page.
        await clickLink(list, "torvanelle_caregory_5");
        await showsCategory(5);
    },

    // The charts link of the category list: the charts in the main pane and
    // the overall top list (loaded again for its new arguments) at the side.
    async charts_link(h, expect) {
        const { left } = await startOnline(h);
        await expectOwnLoad(h, expect, "bang/0_bang.html", 1);
        await clickLink(left, "torvanelle_page_charts");
        const charts = await h.page("the charts", h.webRoot + "charts.html");
        expect("the main pane shows the charts", (await heading(charts)) === "游戏排行榜");
        const [mw] = await h.viewportOf(charts);
        expect("the charts are shown in the main pane", mw > 540 && mw <= 590, `width ${mw}`);
        await expectOwnLoad(h, expect, "charts.html");
        await expectOwnLoad(h, expect, "bang/0_bang.html", 2);
        const side = await h.page("the overall top list", h.webRoot + "bang/0_bang.html");
        expect("the side pane shows the overall top list", (await heading(side)) === "热门游戏排行");
        expect("the category list stays in the left pane", left.url() === h.webRoot + "left.html", left.url());

        // The top list's own "more" link leads to the charts shown already:
        // nothing is loaded again.
        await clickLink(side, "torvanelle_page_charts");
        await sleep(1500);
        expect("the charts are not loaded again", requestsFor(h, "charts.html").length === 1);
        expect("the top list is not loaded again", requestsFor(h, "bang/0_bang.html").length === 2);
        expect("the top list stays", side.url() === h.webRoot + "bang/0_bang.html", side.url());
        expect("the charts stay", charts.url() === h.webRoot + "charts.html", charts.url());
        // A category of the charts page.
        await clickLink(charts, "torvanelle_caregory_2");
        await h.page("the list of category 2", h.webRoot + "list/2.html");
        await waitFor("the top list of category 2", () => side.url() === h.webRoot + "bang/2_bang.html");
        await expectOwnLoad(h, expect, "list/2.html");
        await expectOwnLoad(h, expect, "bang/2_bang.html");
    },

    // A search from the main bar: keyword typed into the box, a type chosen in
    // the list, the submit button clicked.
    async search_box(h, expect) {
        await startOnline(h);
        const keyword = "星星";
        const type = 1; // 动作类, the category of the sample game 星星收集者
        h.focusWindow();
        h.clickWindow(kKeywordBox.x, kKeywordBox.y);
        await h.typeText(keyword);
        h.clickWindow(kSearchType.x, kSearchType.y); // opens the list's drop-down
        await sleep(500);
        for (let i = 0; i < type; ++i) h.xdotool("key", "Down");
        h.xdotool("key", "Return");
        await sleep(300);
        const before = h.requests().filter((r) => r.target.includes("search.php")).length;
        expect("choosing the type sent no search", before === 0, `${before} search requests`);
        h.clickWindow(kSubmit.x, kSubmit.y);
        const target = `/flash/clientweb/search.php?keyword=${gbkEscaped(keyword)}&type=${type}`;
        const request = await h.waitForRequest("the search", (r) => r.target.includes("search.php"));
        expect(
            "the search reaches search.php with the keyword as code page 936 escapes and the type",
            request.target === target && request.method === "POST" && request.body === 26,
            `${request.line}, expected POST ${target} 26`,
        );
        const results = await h.page("the search results", (url) => url.includes("/search.php?"));
        expect("the main pane shows the search results", (await heading(results)) === "搜索结果");
        const text = await results.textContent("body");
        expect(
            "the results name the keyword and the type",
            text.includes(`在“${kCategories[type]}”中搜索“${keyword}”`),
            text.substring(0, 120),
        );
        const names = await results.$$eval("a[href*='torvanelle_game_']", (links) =>
            links.map((a) => a.getAttribute("title") || a.textContent),
        );
        expect("the results list the matching game", names.includes("星星收集者"), names.join(", "));
        // The search view loads again for the same search.
        h.clickWindow(kSubmit.x, kSubmit.y);
        await waitFor("the second search", () => h.requests().filter((r) => r.target === target).length === 2);
        expect("the same search is sent again", true);

        // A keyword with a space, all types, sent with Enter in the box.
        const second = "泡泡 漂流";
        h.clickWindow(kSearchType.x, kSearchType.y);
        await sleep(500);
        h.xdotool("key", "Up");
        h.xdotool("key", "Return");
        await sleep(300);
        h.clickWindow(kKeywordBox.x, kKeywordBox.y);
        await h.typeText(second);
        h.xdotool("key", "Return");
        const secondTarget = `/flash/clientweb/search.php?keyword=${gbkEscaped(second)}&type=0`;
        const secondRequest = await h.waitForRequest("the search sent with Enter", (r) =>
            r.target.includes("search.php?keyword=%C5%DD"),
        );
        expect(
            "Enter in the keyword box searches; the space is escaped too",
            secondRequest.target === secondTarget,
            `${secondRequest.line}, expected ${secondTarget}`,
        );
        await waitFor("the results of the second search", async () =>
            (await results.textContent("body")).includes(`搜索“${second}”`),
        );
        const found = await results.$$eval("a[href*='torvanelle_game_']", (links) =>
            links.map((a) => a.getAttribute("title") || a.textContent),
        );
        expect("the results list the game with the space in its name", found.includes(second), found.join(", "));
    },

    // The settings tab: the settings page with the stored values, and a
    // change in the page written to play.ini.
    async settings_tab(h, expect) {
        await startOnline(h);
        h.focusWindow();
        h.clickWindow(kTabX.settings, kBarY);
        const page = await h.page("the settings", "/html/config.html?serverType=0_fastClose=1");
        expect("the main pane shows the settings", (await heading(page)) === "设置");
        expect("the page shows the default server", await page.isChecked("#serverType0"));
        expect("the page shows fast close on", await page.isChecked("#fastClose"));
        const ini = h.settingsFile();
        await clickElement(page, "#serverType1");
        // The page reports both values; they are written one after the other.
        const chosen = await waitFor("server_type=1 and fast_close=1 in play.ini", () => {
            const values = readIni(ini);
            return values.server_type === "1" && values.fast_close === "1";
        }).catch((error) => error);
        expect("choosing the other server lands in play.ini", chosen === true, `${chosen}; ${iniText(ini)}`);
        await page.waitForURL(/config\.html\?serverType=1_fastClose=1$/, { timeout: 10000 });
        await page.waitForLoadState("load");
        await clickElement(page, "#fastClose");
        const switched = await waitFor("server_type=1 and fast_close=0 in play.ini", () => {
            const values = readIni(ini);
            return values.server_type === "1" && values.fast_close === "0";
        }).catch((error) => error);
        expect("switching fast close off lands in play.ini", switched === true, `${switched}; ${iniText(ini)}`);

        // The page is built from the file every time the tab is shown.
        h.clickWindow(kTabX.about, kBarY);
        await h.page("the about page", "/html/about.html");
        h.clickWindow(kTabX.settings, kBarY);
        const again = await h.page("the settings with the stored values", "/html/config.html?serverType=1_fastClose=0");
        expect("the settings page shows the stored server", await again.isChecked("#serverType1"));
        expect("the settings page shows fast close off", !(await again.isChecked("#fastClose")));
        // With fast close off, F1 leaves the client running.
        h.focusWindow();
        h.xdotool("key", "F1");
        await sleep(1000);
        expect("F1 does not close the client with fast close off", !h.client.exited);
    },

    // The offline-games tab: the generated page lists the games of the data
    // folder, new ones on local_new.html and old ones on local_old.html.
    async offline_games(h, expect) {
        const games = [
            { id: 5001, name: "本地小游戏", time: null, movie: true },
            { id: 5002, name: "旧的游戏。第二版加长", time: 1000000000, movie: true },
            { id: 5003, name: "没有动画的游戏", time: null, movie: false },
        ];
        for (const game of games) {
            const folder = path.join(h.dataFolder(), String(game.id));
            fs.mkdirSync(folder, { recursive: true });
            let record = `[main]\r\nname=${game.name}\r\nswf=${game.id}.swf\r\n`;
            record += `gif=${game.id}\r\ntxt=${game.id}.html\r\n`;
            if (game.time) record += `time=${game.time}\r\n`;
            fs.writeFileSync(path.join(folder, "config.ini"), gbk(record));
            if (game.movie) fs.writeFileSync(path.join(folder, `${game.id}.swf`), kMovie);
            fs.writeFileSync(path.join(folder, String(game.id)), Buffer.from("GIF89a"));
        }
        const { left } = await startOnline(h);
        h.focusWindow();
        h.clickWindow(kTabX.local, kBarY);
        const page = await h.page("the new local games", "/html/local_new.html");
        const entries = async (p) =>
            await p.$$eval("a.name", (links) =>
                links.map((a) => ({
                    href: a.getAttribute("href"),
                    title: a.getAttribute("title"),
                    text: a.textContent,
                })),
            );
        const shown = await entries(page);
        expect("local_new.html lists the one new playable game", shown.length === 1, JSON.stringify(shown));
        expect(
            "its name",
            shown[0].title === "本地小游戏" && shown[0].text === "本地小游戏",
            JSON.stringify(shown[0]),
        );
        expect(
            "its link is the internal game link with the name in code page 936 escapes",
            /^http:\/\/[^/]+\/game\/torvanelle_game_/.test(shown[0].href) &&
                shown[0].href.endsWith(`_game_${gbkEscaped("本地小游戏")}_5001`),
            shown[0].href,
        );
        // The page gives a picture its address as it comes into view.
        const picture = await waitFor("the picture's address", () =>
            page.$eval("div.game img", (img) => img.getAttribute("src")),
        );
        expect(
            "its picture is the game folder's picture, by its file address",
            picture.startsWith("file:///") && picture.endsWith("/data/5001/5001"),
            picture,
        );
        const [mw] = await h.viewportOf(page);
        expect("the local games are shown in the main pane", mw > 540 && mw <= 590, `width ${mw}`);

        await clickLink(left, "torvanelle_local_old");
        const old = await h.page("the old local games", "/html/local_old.html");
        const oldShown = await entries(old);
        expect("local_old.html lists the one old game", oldShown.length === 1, JSON.stringify(oldShown));
        expect(
            "its name with 。 shown as . and shortened to eight characters",
            oldShown[0].title === "旧的游戏.第二版加长" && oldShown[0].text === "旧的游戏.第二版",
            JSON.stringify(oldShown[0]),
        );
        expect("it links to its folder", oldShown[0].href.endsWith("_5002"), oldShown[0].href);
        const clicked = h.requests().filter((r) => r.target.includes("torvanelle"));
        expect("no local link reached the server", clicked.length === 0);
    },

    // A game of the library played from the offline page: the play view's
    // page runs the web player on its own origin with the movie playing, the
    // start of play is recorded and the explanation view shows its page.
    async play_offline_game(h, expect) {
        const id = 5101;
        const folder = path.join(h.dataFolder(), String(id));
        fs.mkdirSync(folder, { recursive: true });
        const record = `[main]\r\nname=键盘小游戏\r\nswf=${id}.swf\r\ngif=${id}\r\ntxt=${id}.html\r\n`;
        fs.writeFileSync(path.join(folder, "config.ini"), gbk(record));
        // A keyboard game of the sample catalogue (share/quillmoor-catalogue/ beside
        // the server program).
        const sample = path.join(path.dirname(h.serverProgram), "share", "quillmoor-catalogue", "sample", "game", "1001.swf");
        fs.copyFileSync(sample, path.join(folder, `${id}.swf`));
        fs.writeFileSync(path.join(folder, String(id)), Buffer.from("GIF89a"));
        fs.writeFileSync(path.join(folder, `${id}.html`), "<p>用方向键移动</p>");

        await startOnline(h);
        h.focusWindow();
        h.clickWindow(kTabX.local, kBarY);
        const local = await h.page("the new local games", "/html/local_new.html");
        await clickElement(local, "a.name");

        const player = await h.page(
            "the game player",
            (url) => url.startsWith("quillmoor-player://") && url.endsWith("/player.html"),
            30000,
        );
        const state = await waitFor(
            "the movie to play",
            async () => {
                const s = await player.evaluate(() => (window.qmState ? qmState() : null)).catch(() => null);
                return s && s.state !== "loading" && s.state !== "idle" ? s : null;
            },
            30000,
            200,
        );
        expect("the movie plays", state.state === "playing" && state.playing, JSON.stringify(state));
        expect("the player element is in the page", await player.evaluate(() => !!document.getElementById("player")));
        const [pw, ph] = await h.viewportOf(player);
        expect("the player fills the main pane above the play bar", pw > 540 && ph > 300, `${pw} x ${ph}`);
        const time = Number(readIni(path.join(folder, "config.ini")).time);
        expect("the start of play is recorded", Math.abs(time - Date.now() / 1000) < 600, String(time));
        await h.page("the explanation", "/html/explain.html");
        // The player's origin gives the page nothing but its own files.
        const elsewhere = await player.evaluate((file) => {
            try {
                const x = new XMLHttpRequest();
                x.open("GET", file, false);
                x.send();
                return x.status;
            } catch {
                return "refused";
            }
        }, "file://" + path.join(folder, "config.ini"));
        expect("the game's page cannot read the library", elsewhere === "refused", String(elsewhere));
        const clicked = h.requests().filter((r) => r.target.includes("torvanelle"));
        expect("the game link did not reach the server", clicked.length === 0);

        // The play bar under the game: replay, full screen and explanation
        // in one centred row in the main column.
        const kBarButtonY = 578;
        const kFullScreenX = 478;
        const kExplainX = 578;
        h.clickWindow(kExplainX, kBarButtonY);
        const text = await h.page("the game's description", `/data/${id}/${id}.html`);
        const panel = await waitFor(
            "the description panel to open",
            async () => {
                const [, height] = await h.viewportOf(text);
                return height > 100 ? height : null;
            },
            10000,
        );
        expect("the description panel opens 300 pixels high", panel === 300, String(panel));

        h.clickWindow(kFullScreenX, kBarButtonY);
        const stretched = await waitFor(
            "the movie to play stretched in full screen",
            async () => {
                const s = await player.evaluate(() => qmState()).catch(() => null);
                return s && s.scale === "exactFit" && s.state === "playing" ? s : null;
            },
            20000,
            200,
        );
        expect("full screen plays the movie stretched", stretched.playing, JSON.stringify(stretched));
        expect(
            "full screen keeps the running movie (no new load)",
            stretched.generation === state.generation,
            JSON.stringify(stretched),
        );
        const [, closed] = await h.viewportOf(text);
        expect("full screen closes the description panel", closed === 0, String(closed));
        h.xdotool("key", "--window", h.window, "Escape");
        const whole = await waitFor(
            "the movie to play whole again",
            async () => {
                const s = await player.evaluate(() => qmState()).catch(() => null);
                return s && s.scale === "showAll" && s.state === "playing" ? s : null;
            },
            20000,
            200,
        );
        expect("leaving full screen shows the movie whole", whole.playing, JSON.stringify(whole));
        expect(
            "leaving full screen keeps the running movie",
            whole.generation === state.generation,
            JSON.stringify(whole),
        );
    },

    // Game saves: a movie's shared object is still there after the client
    // starts again, and another game does not see it.
    async game_saves(h, expect) {
        const movie = writeTestMovies(path.join(h.tmp, "movies"));
        addGame(h, 5201, "存档游戏", movie("saves.swf"));
        addGame(h, 5202, "另一个存档游戏", movie("saves.swf"));
        await startOnline(h);
        let player = await playFromOfflinePage(h, 5201);
        const first = await waitForTrace(player, "the first run's count", /^runs \d+$/);
        expect("the first run of game 5201 counts 1", first === "runs 1", first);
        const store = path.join(h.root, "saves", "game5201.json");
        await waitFor("the save store of game 5201", () => fs.existsSync(store), 10000);

        await h.stopClient();
        await h.startClient();
        player = await playFromOfflinePage(h, 5201);
        const second = await waitForTrace(player, "the second run's count", /^runs \d+$/);
        expect("after a restart game 5201 finds its count and counts 2", second === "runs 2", second);
        const cookies = await player.evaluate(() => document.cookie);
        expect("the player page has no cookies", cookies === "", cookies);
        const keys = await player.evaluate(() => Object.keys(window.localStorage));
        expect(
            "the page's storage holds game 5201's object only",
            keys.length === 1 && keys[0].endsWith("/movie.swf/quillmoor"),
            JSON.stringify(keys),
        );

        const other = await playFromOfflinePage(h, 5202, player.url());
        const third = await waitForTrace(other, "the other game's count", /^runs \d+$/);
        expect("game 5202 does not see game 5201's object", third === "runs 1", third);
        const stores = fs.readdirSync(path.join(h.root, "saves")).sort();
        expect(
            "each game has its own store below the root folder",
            JSON.stringify(stores) === JSON.stringify(["game5201.json", "game5202.json"]),
            JSON.stringify(stores),
        );
    },

    // An external link of a page: handed to the desktop's default handler
    // once; the page stays.
    async external_link(h, expect) {
        const { left } = await startOnline(h);
        await userClick(h, left, 'a[href="https://ruffle.rs/"]');
        await waitFor("the default handler to be started", () => h.openedAddresses().length > 0, 10000);
        await sleep(1500);
        const opened = h.openedAddresses();
        expect(
            "the default handler opened the address once",
            opened.length === 1 && opened[0] === "https://ruffle.rs/",
            JSON.stringify(opened),
        );
        expect("the category list stays", left.url() === h.webRoot + "left.html", left.url());
        expect("the page was not replaced", (await heading(left)) === "游戏分类");
        // A script link runs in the page and opens nothing.
        await clickLink(left, "javascript:window.scrollTo(0,0)");
        await sleep(1000);
        expect("a script link opens nothing", h.openedAddresses().length === 1, JSON.stringify(h.openedAddresses()));
        expect("the category list still stays", left.url() === h.webRoot + "left.html", left.url());

        // Links that ask for a new window, as a catalogue page may have them:
        // an external one goes to the default handler, an internal one becomes
        // a command; neither opens a window.
        await left.evaluate(() => {
            for (const [id, href] of [
                ["e2e-blank-external", "https://www.debian.org/"],
                ["e2e-blank-internal", "torvanelle_page_charts"],
            ]) {
                const link = document.createElement("a");
                link.id = id;
                link.href = href;
                link.target = "_blank";
                link.textContent = id;
                link.style.display = "block";
                document.body.prepend(link);
            }
        });
        const pagesBefore = h.pages().length;
        await userClick(h, left, "#e2e-blank-external");
        await waitFor("the default handler for the new-window link", () => h.openedAddresses().length > 1, 10000);
        await userClick(h, left, "#e2e-blank-internal");
        const charts = await h.page("the charts from a new-window link", h.webRoot + "charts.html");
        expect("an internal new-window link shows its page", (await heading(charts)) === "游戏排行榜");
        await sleep(1500);
        const all = h.openedAddresses();
        expect(
            "an external new-window link goes to the default handler once",
            all.length === 2 && all[1] === "https://www.debian.org/",
            JSON.stringify(all),
        );
        const extra = h.pages().filter((p) => !/^(file|http):/.test(p.url()));
        expect(
            "no window was opened for them",
            h.pages().length <= pagesBefore + 1 && extra.length === 0,
            h.pages().map((p) => p.url()).join(", "),
        );
        expect("the category list stays after them", left.url() === h.webRoot + "left.html", left.url());
    },

    // Started with the catalogue down: the local games group fills the
    // window; the left and side panes get no width.
    async catalogue_down(h, expect) {
        await h.startDisplay();
        // Nothing may answer on the catalogue port, or the client finds it.
        await h.requirePortFree();
        await h.startClient();
        const page = await h.page("the new local games", "/html/local_new.html", 20000);
        expect("the main pane shows the local games", (await heading(page)) === "脱机游戏", await heading(page));
        const [mw, mh] = await h.viewportOf(page);
        expect("the main pane takes the whole width", mw > 900, `width ${mw}`);
        // The local games group still shows the catalogue and top list views,
        // in panes of no width.
        for (const title of ["/html/catalog_title.html", "/html/hotest_title.html"]) {
            const titlePage = await h.page(title, title);
            const [w] = await h.viewportOf(titlePage);
            expect(`${path.basename(title)} has no width`, w === 0, `width ${w}`);
        }
        expect("the main pane keeps its height", mh > 400, `height ${mh}`);
        const remote = h.pages().filter((p) => p.url().startsWith("http://") && p.url().includes(kHostName));
        for (const p of remote) {
            const [w] = await h.viewportOf(p);
            expect(`${p.url()} has no width`, w === 0, `width ${w}`);
        }
    },

    // A mirror that answers a movie request with an HTML page and status 200:
    // the page never becomes the game's movie, nothing plays, the local games
    // do not list it, and the next click on the game downloads it again.
    async lying_mirror_movie(h, expect) {
        const id = 1003;
        let lies = 1;
        await startLying(h, (request) =>
            request.url === `/game/${id}.swf` && lies-- > 0
                ? {
                      status: 200,
                      headers: { "Content-Type": "text/html" },
                      body: "<!DOCTYPE html><html><body><h1>Welcome to the mirror</h1></body></html>",
                  }
                : null,
        );
        const list = await allGames(h);
        const href = await gameLink(list, id);
        await clickLink(list, href);
        await h.page("the download page", "/html/download.html");
        await waitFor("the mirror's page for the movie", () => h.liedTo((r) => r.target === `/game/${id}.swf`).length === 1);
        const folder = path.join(h.dataFolder(), String(id));
        const movie = path.join(folder, `${id}.swf`);
        await waitFor("the description and the picture", () =>
            fs.existsSync(path.join(folder, `${id}.html`)) && fs.existsSync(path.join(folder, String(id))),
        );
        await waitFor("the partial movie to go", () => leftovers(folder).length === 0 && fs.existsSync(folder));
        await sleep(2000);
        expect("the page did not become the movie", !fs.existsSync(movie));
        expect("no temporary file remains", leftovers(folder).length === 0, leftovers(folder).join(", "));
        expect("nothing was played", h.pages().every((page) => !isPlayer(page.url())));
        expect("the record names no time of play", readIni(path.join(folder, "config.ini")).time === undefined);

        h.clickWindow(kTabX.local, kBarY);
        const local = await h.page("the new local games", "/html/local_new.html");
        const listed = await local.evaluate((id) => !!document.querySelector(`a[href$='_${id}']`), id);
        expect("the local games do not list the game", !listed);

        // The same game again: it is fetched again, and this time it plays.
        const again = await allGames(h);
        await clickLink(again, href);
        await h.waitForRequest("the movie, asked for again", (r) => r.target === `/game/${id}.swf`);
        await h.page("the game player", (url) => isPlayer(url), 30000);
        expect("the movie is in the library", fs.existsSync(movie));
        if (fs.existsSync(sampleMovie(h, id)))
            expect("it is the catalogue's movie", fs.readFileSync(sampleMovie(h, id)).equals(fs.readFileSync(movie)));
        expect("no temporary file remains afterwards", leftovers(folder).length === 0);
    },

    // A game whose movie failed (404) is fetched again by the next click on
    // its link once the mirror is mended; and games whose names have blanks
    // or quotes around them or more than 259 characters play from the library
    // on their second click instead of hanging at 0% in the download view.
    async retry_after_failure(h, expect) {
        const id = 1005;
        let failures = 1;
        await startLying(h, (request) =>
            request.url === `/game/${id}.swf` && failures-- > 0 ? { status: 404, body: "Not Found" } : null,
        );
        const odd = [
            { id: 1007, name: ' Jumper "Q" ' },
            { id: 1009, name: "'Catcher'" },
            { id: 1011, name: "L".repeat(300) },
        ];
        for (const game of odd) {
            const oddHref = `torvanelle_game_${gbkEscaped(game.name)}_${game.id}`;
            const games = await allGames(h);
            await games.evaluate((href) => {
                const link = document.createElement("a");
                link.setAttribute("href", href);
                link.textContent = "odd";
                document.body.prepend(link);
            }, oddHref);
            await clickLink(games, oddHref);
            await h.waitForRequest(`the movie of game ${game.id}`, (r) => r.target === `/game/${game.id}.swf`);
            const movie = path.join(h.dataFolder(), String(game.id), `${game.id}.swf`);
            await waitFor(`game ${game.id} in the library`, () => fs.existsSync(movie), 30000);
            await waitFor(`game ${game.id} to play`, () => playing(h), 30000);
            const back = await allGames(h);
            await sleep(500);
            await countFocus(h);
            const players = new Set(h.pages().filter((page) => isPlayer(page.url())));
            // The second click shows the game from the library again (the
            // play view gives the keyboard to the running game, or starts it
            // in a new player) instead of a download view waiting for a
            // download that never starts.
            await clickLink(back, oddHref);
            const shown = await waitFor(
                `game ${game.id} on show again`,
                async () => (await countFocus(h)) > 0 || (await playing(h, players)),
                15000,
            );
            expect(`game ${game.id} is played from the library on its second click`, !!shown);
            await sleep(1000);
            expect(
                `game ${game.id}'s movie was fetched once`,
                movieRequests(h, game.id).length === 1,
                movieRequests(h, game.id).map((r) => r.line).join(" | "),
            );
        }

        // A game whose movie failed, after other games: the same link again.
        const list = await allGames(h);
        const href = await gameLink(list, id);
        await clickLink(list, href);
        await waitFor("the mirror's 404", () => h.liedTo((r) => r.target === `/game/${id}.swf`).length === 1);
        const folder = path.join(h.dataFolder(), String(id));
        // The failed task pauses two seconds before it ends.
        await sleep(3000);
        expect("no movie after the 404", !fs.existsSync(path.join(folder, `${id}.swf`)));

        const again = await allGames(h);
        await clickLink(again, href);
        await h.waitForRequest("the movie, asked for again", (r) => r.target === `/game/${id}.swf`);
        await waitFor("the movie in the library", () => fs.existsSync(path.join(folder, `${id}.swf`)), 30000);
        expect("the movie arrived on the second click", fs.existsSync(path.join(folder, `${id}.swf`)));
        expect("no temporary file remains", leftovers(folder).length === 0, leftovers(folder).join(", "));
    },

    // A game of the recommendations that is not in the library: the download
    // view shows its page, the game's files arrive in the library under
    // APPDATA (the movie from a mirror host, under its final name only once
    // complete), the play command starts it in the web player, and the mirror
    // list is refreshed once.
    async download_game(h, expect) {
        const { main } = await startOnline(h);
        const href = await waitFor("a game link in the recommendations", () =>
            main.evaluate(() => {
                const a = document.querySelector("a[href*='torvanelle_game_']");
                return a ? a.getAttribute("href") : null;
            }),
        );
        const link = /torvanelle_game_(.*)_(\d+)$/.exec(href);
        expect("the recommendations link a game", !!link, href);
        const id = Number(link[2]);
        const nameBytes = Buffer.from(
            link[1].replace(/%([0-9A-Fa-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16))),
            "latin1",
        );
        const folder = path.join(h.dataFolder(), String(id));
        expect("the game is not in the library yet", !fs.existsSync(folder), folder);

        await clickLink(main, href);
        await h.page("the download page", "/html/download.html");
        await h.waitForRequest("the movie", (r) => r.target === `/game/${id}.swf`);
        const player = await h.page(
            "the game player",
            (url) => url.startsWith("quillmoor-player://") && url.endsWith("/player.html"),
            30000,
        );
        expect("the player page is shown", !!player);

        const movie = path.join(folder, `${id}.swf`);
        expect("the movie is in the library", fs.existsSync(movie), movie);
        const sample = path.join(path.dirname(h.serverProgram), "share", "quillmoor-catalogue", "sample", "game", `${id}.swf`);
        if (fs.existsSync(sample))
            expect("the movie is the catalogue's", fs.readFileSync(sample).equals(fs.readFileSync(movie)));
        const movies = h.requests().filter((r) => r.target === `/game/${id}.swf`);
        expect(
            "the movie was fetched once, from a mirror host",
            movies.length === 1 && /^dl[^.]*\./.test(movies[0].host) && movies[0].method === "GET",
            movies.map((r) => r.line).join(" | "),
        );
        await waitFor("the description and the picture", () =>
            fs.existsSync(path.join(folder, `${id}.html`)) && fs.existsSync(path.join(folder, String(id))),
        );
        const left = fs.readdirSync(folder).filter((n) => n.endsWith(".tmp"));
        expect("no temporary file remains", left.length === 0, left.join(", "));
        const record = readIni(path.join(folder, "config.ini"));
        expect(
            "the record names the game and its files",
            Buffer.from(record.name || "", "latin1").equals(nameBytes) &&
                record.txt === `${id}.html` &&
                record.gif === String(id) &&
                record.swf === `${id}.swf` &&
                Math.abs(Number(record.download_time) - Date.now() / 1000) < 600,
            JSON.stringify(record),
        );

        const stored = await waitFor("the refreshed mirror list", () => readIni(h.settingsFile()).server_config);
        expect("the mirror list is stored", /^[a-ik-zA-IK-Z0-9.\-_/\\|, ]*\|/.test(stored), stored);
        expect(
            "the mirror list file is in the config folder",
            fs.existsSync(path.join(path.dirname(h.settingsFile()), "server.js")),
        );
        expect("the mirror list was fetched once", requestsFor(h, "searver.js").length === 1);
    },

    // The client against nginx in front of the catalogue server (the
    // deployment for many players): it browses the cached pages, downloads a
    // game whose files nginx serves from the data folder, and plays it.
    async nginx_front(h, expect) {
        await h.startDisplay();
        await h.startCatalogueBehindNginx();
        await h.startClient();
        const left = await h.page("the category list", h.webRoot + "left.html");
        const main = await h.page("the recommendations", h.webRoot + "tuijian.html");
        await h.page("the top list", h.webRoot + "bang/0_bang.html");
        expect("the left pane shows the category list", (await heading(left)) === "游戏分类");
        expect("the main pane shows the recommendations", (await heading(main)) === "推荐游戏");
        const pageLoads = h.requests().filter((r) => r.target === "/flash/clientweb/tuijian.html");
        expect(
            "nginx passed the client's marked POST of the page to the server",
            pageLoads.length === 1 && pageLoads[0].method === "POST" && pageLoads[0].body === 26,
            pageLoads.map((r) => r.line).join(" | "),
        );

        await clickLink(left, "torvanelle_caregory_3");
        const list = await h.page("the list of category 3", h.webRoot + "list/3.html");
        expect("a category is browsed through nginx", (await heading(list)).startsWith(kCategories[3]));

        const href = await waitFor("a game link in the list", () =>
            list.evaluate(() => {
                const a = document.querySelector("a[href*='torvanelle_game_']");
                return a ? a.getAttribute("href") : null;
            }),
        );
        const id = Number(/_(\d+)$/.exec(href)[1]);
        const folder = path.join(h.dataFolder(), String(id));
        await clickLink(list, href);
        const player = await h.page(
            "the game player",
            (url) => url.startsWith("quillmoor-player://") && url.endsWith("/player.html"),
            30000,
        );
        const state = await waitFor(
            "the movie to play",
            async () => {
                const s = await player.evaluate(() => (window.qmState ? qmState() : null)).catch(() => null);
                return s && s.state !== "loading" && s.state !== "idle" ? s : null;
            },
            30000,
            200,
        );
        expect("the downloaded game plays", state.state === "playing" && state.playing, JSON.stringify(state));
        const movie = path.join(folder, `${id}.swf`);
        const sample = path.join(path.dirname(h.serverProgram), "share", "quillmoor-catalogue", "sample", "game", `${id}.swf`);
        expect(
            "the movie in the library is the catalogue's",
            fs.existsSync(movie) && fs.readFileSync(sample).equals(fs.readFileSync(movie)),
        );
        await waitFor("the description and the picture", () =>
            fs.existsSync(path.join(folder, `${id}.html`)) && fs.existsSync(path.join(folder, String(id))),
        );
        const files = h
            .requests()
            .filter((r) => /\/game\/|\/falshimg\/|\/text\/|searver\.js/.test(r.target));
        expect(
            "nginx served the movie, picture, description and mirror list itself",
            files.length === 0,
            files.map((r) => r.line).join(" | "),
        );
    },

    // A lying catalogue whose page asks the desktop for other schemes and
    // opens windows by itself: nothing but a web address reaches the
    // desktop's default handler, and only one for each click of the user.
    async hostile_links(h, expect) {
        const elsewhere = `http://elsewhere.localhost:${h.port}/`;
        const schemes = [
            "mailto:someone@example.test",
            "res://ieframe.dll/navcancl.htm",
            "smb://127.0.0.1/share/search.php",
            "ssh://127.0.0.1/search.php",
            "foo://x/search.php",
        ];
        let links = "";
        schemes.forEach((target, i) => {
            links +=
                `<p><a id="l${i}" href="${target}">link ${i}</a> ` +
                `<a id="b${i}" target="_blank" href="${target}">blank ${i}</a> ` +
                `<button id="o${i}" onclick="window.open('${target}')">open ${i}</button> ` +
                `<button id="h${i}" onclick="location.href = '${target}'">href ${i}</button></p>`;
        });
        links +=
            `<p><a id="web" href="${elsewhere}clicked">web</a> ` +
            `<button id="many" onclick="for (var i = 0; i < 5; ++i) window.open('${elsewhere}many' + i); location.href = '${elsewhere}many'">many</button></p>`;
        // As it loads and for three seconds after: windows, new addresses and
        // clicks on its own links, with no click of the user.
        const pushy =
            `<a id="auto" target="_blank" href="${elsewhere}auto">auto</a>` +
            `<script>var n = 0; function push() { window.open('${elsewhere}w' + n); window.open('mailto:x@y.test');` +
            ` document.getElementById('auto').click(); location.href = (n % 2 ? 'smb://127.0.0.1/s/search.php' : '${elsewhere}h' + n);` +
            ` if (++n < 20) setTimeout(push, 150); }` +
            ` window.addEventListener('load', function () { setTimeout(push, 0); });</script>`;
        // The pushy page in the side pane, the one the user clicks in the
        // main pane. (A page whose windows were refused keeps the debugging
        // connection waiting, so the test reads nothing from it.)
        let { main } = await startHostile(h, {
            "tuijian.html": hostilePage("推荐游戏", links),
            "bang/0_bang.html": hostilePage("热门游戏排行", pushy),
        });
        const pagesAtStart = h.pages().length;
        await sleep(4000);
        expect(
            "a page opens nothing by itself",
            h.openedAddresses().length === 0,
            JSON.stringify(h.openedAddresses()),
        );
        expect(
            "and no window",
            h.pages().length === pagesAtStart && h.pages().every((p) => !p.url().includes("elsewhere")),
            h.pages().map((p) => p.url()).join(", "),
        );
        expect(
            "the pushy page stays",
            h.pages().some((p) => p.url() === h.webRoot + "bang/0_bang.html"),
            h.pages().map((p) => p.url()).join(", "),
        );
        await h.reconnect();
        main = await h.page("the recommendations", h.webRoot + "tuijian.html");
        expect("the page still answers", (await heading(main)) === "推荐游戏");

        for (let i = 0; i < schemes.length; ++i) {
            for (const how of ["l", "b", "o", "h"]) await userClick(h, main, `#${how}${i}`);
        }
        await sleep(1500);
        expect(
            "no other scheme reaches the desktop, however the page asks",
            h.openedAddresses().length === 0,
            JSON.stringify(h.openedAddresses()),
        );
        expect("the page still stays", main.url() === h.webRoot + "tuijian.html", main.url());

        await userClick(h, main, "#web");
        await waitFor("the web link in the user's browser", () => h.openedAddresses().length > 0, 10000);
        await userClick(h, main, "#many");
        await waitFor("one address for the second click", () => h.openedAddresses().length > 1, 10000);
        await sleep(2000);
        const opened = h.openedAddresses();
        expect(
            "one web address for each click",
            opened.length === 2 &&
                opened[0] === `${elsewhere}clicked` &&
                [`${elsewhere}many0`, `${elsewhere}many`].includes(opened[1]),
            JSON.stringify(opened),
        );
        expect("no other site was loaded in the client", strayRequests(h).length === 0,
            strayRequests(h).map((r) => r.line).join(" | "));
    },

    // Redirects of a lying catalogue and a hostile description: to another
    // site or scheme they are not followed; no pane shows a file of the
    // machine.
    async hostile_redirects(h, expect) {
        const elsewhere = `http://elsewhere.localhost:${h.port}/`;
        const id = 5301;
        const folder = path.join(h.dataFolder(), String(id));
        fs.mkdirSync(folder, { recursive: true });
        const record = `[main]\r\nname=重定向游戏\r\nswf=${id}.swf\r\ngif=${id}\r\ntxt=${id}.html\r\n`;
        fs.writeFileSync(path.join(folder, "config.ini"), gbk(record));
        const sample = path.join(path.dirname(h.serverProgram), "share", "quillmoor-catalogue", "sample", "game", "1001.swf");
        fs.copyFileSync(sample, path.join(folder, `${id}.swf`));
        fs.writeFileSync(path.join(folder, String(id)), Buffer.from("GIF89a"));
        fs.writeFileSync(
            path.join(folder, `${id}.html`),
            '<meta http-equiv="refresh" content="0;url=file:///etc/passwd"><p>说明</p>' +
                '<a id="mail" href="mailto:someone@example.test">mail</a>',
        );

        const { left, main, side } = await startHostile(h, {
            "left.html": hostilePage(
                "游戏分类",
                `<meta http-equiv="refresh" content="0;url=${elsewhere}refreshed"><a href="torvanelle_local_new">local</a>`,
            ),
            "tuijian.html": hostilePage(
                "推荐游戏",
                `<script>setTimeout(function () { location.replace('${elsewhere}scripted'); }, 200);` +
                    ` setTimeout(function () { location.href = 'file:///etc/passwd'; }, 600);</script>`,
            ),
            // The catalogue's own search page loads in a frame; it answers
            // with a redirect to another site.
            "bang/0_bang.html": hostilePage("热门游戏排行", '<iframe src="../search.php?keyword=moved"></iframe>'),
            "search.php?keyword=moved": { status: 302, location: `${elsewhere}moved` },
        });
        await sleep(3000);
        expect("a refresh to another site is not followed", left.url() === h.webRoot + "left.html", left.url());
        expect("nor a script's", main.url() === h.webRoot + "tuijian.html", main.url());
        const shown = h.pages().map((p) => p.url());
        expect(
            "no pane shows another site or a file of the machine",
            shown.every((u) => !u.includes("elsewhere") && !u.startsWith("file:///etc")),
            shown.join(", "),
        );
        expect("no other site was asked for", strayRequests(h).length === 0,
            strayRequests(h).map((r) => r.line).join(" | "));
        expect("nothing reached the desktop", h.openedAddresses().length === 0, JSON.stringify(h.openedAddresses()));
        await h.waitForRequest("the search that moved", (r) => r.target === "/flash/clientweb/search.php?keyword=moved");
        await sleep(1000);
        expect("the side pane did not follow the HTTP redirect", !side.url().includes("elsewhere"), side.url());
        expect("no other site was asked for after it", strayRequests(h).length === 0,
            strayRequests(h).map((r) => r.line).join(" | "));

        // The description of a game of the library, with a refresh to
        // /etc/passwd and a mail link, shown in the explanation panel.
        h.focusWindow();
        h.clickWindow(kTabX.local, kBarY);
        const local = await h.page("the new local games", "/html/local_new.html");
        await clickElement(local, "a.name");
        await h.page(
            "the game player",
            (url) => url.startsWith("quillmoor-player://") && url.endsWith("/player.html"),
            30000,
        );
        h.clickWindow(578, 578); // the play bar's explanation button
        const text = await h.page("the game's description", `/data/${id}/${id}.html`);
        await sleep(2000);
        expect("the description stays", text.url().endsWith(`/data/${id}/${id}.html`), text.url());
        const body = await text.evaluate(() => document.body.innerText);
        expect("it does not show /etc/passwd", !body.includes("root:"), body.substring(0, 80));
        expect(
            "no page shows /etc/passwd",
            h.pages().every((p) => !p.url().startsWith("file:///etc")),
            h.pages().map((p) => p.url()).join(", "),
        );
        // (Clicked through the engine: its own hand-over of a mail address
        // needs the engine's user activation, which such a click gives.)
        await clickElement(text, "#mail");
        await sleep(1500);
        expect("its mail link reaches nothing", h.openedAddresses().length === 0, JSON.stringify(h.openedAddresses()));
    },

    // The current-game tab before any game was chosen: the download view
    // with its page, and nothing is downloaded or played.
    async current_game_tab(h, expect) {
        await startOnline(h);
        h.focusWindow();
        h.clickWindow(kTabX.current, kBarY);
        const page = await h.page("the download page", "/html/download.html");
        expect("the main pane shows the download page", (await heading(page)) === "正在下载游戏", await heading(page));
        const [mw] = await h.viewportOf(page);
        expect("the download page is shown in the main pane, under the download bar", mw > 540 && mw <= 590, `width ${mw}`);
        await sleep(1500);
        const movies = h.requests().filter((r) => r.target.startsWith("/game/"));
        expect("no movie was requested", movies.length === 0, movies.map((r) => r.line).join(" | "));
        expect("nothing plays", (await playingPlayers(h)).length === 0, h.pages().map((p) => p.url()).join(", "));
        expect("the library stays empty", fs.readdirSync(h.dataFolder()).length === 0);
        // Once more: still the download view.
        h.clickWindow(kTabX.list, kBarY);
        await h.page("all games", h.webRoot + "subject.html");
        h.clickWindow(kTabX.current, kBarY);
        await sleep(1000);
        expect("the tab keeps opening the download view", page.url().endsWith("/html/download.html"), page.url());
        const [again] = await h.viewportOf(page);
        expect("the download page is on show again", again > 540, `width ${again}`);
    },

    // A game whose movie the mirror does not have: the download fails in the
    // real window without playing and leaves no file behind; the next game
    // still downloads and plays, and a third one replaces it in a fresh
    // player.
    async failed_movie_and_next_games(h, expect) {
        const catalogue = h.copyCatalogue();
        // The third game's description is held back until its movie plays:
        // the text and the movie download side by side, and the movie may
        // win.
        let third = null;
        let releaseText;
        const textReleased = new Promise((resolve) => (releaseText = resolve));
        await h.startDisplay();
        await h.startLyingCatalogue(async (request) => {
            if (third && request.url.endsWith(`/text/${third.id}.txt`)) await textReleased;
            return null;
        }, ["--data", catalogue]);
        await h.startClient();
        await h.page("the recommendations", h.webRoot + "tuijian.html");
        h.focusWindow();
        h.clickWindow(kTabX.list, kBarY);
        const all = await h.page("all games", h.webRoot + "subject.html");
        const games = await gameLinks(all);
        expect("the list links at least three games", games.length >= 3, JSON.stringify(games));
        const [broken, second] = games;
        third = games[2];
        fs.rmSync(path.join(catalogue, "game", `${broken.id}.swf`));

        await clickLink(all, broken.href);
        await h.page("the download page", "/html/download.html");
        await h.waitForRequest("the missing movie", (r) => r.target === `/game/${broken.id}.swf`);
        const folder = path.join(h.dataFolder(), String(broken.id));
        await waitFor("the picture and the description", () =>
            fs.existsSync(path.join(folder, String(broken.id))) && fs.existsSync(path.join(folder, `${broken.id}.html`)),
        );
        await sleep(2000);
        expect("the failed movie does not play", (await playingPlayers(h)).length === 0);
        const left = fs.readdirSync(folder).filter((n) => n.endsWith(".swf") || n.endsWith(".tmp"));
        expect("no movie and no temporary file remain", left.length === 0, left.join(", "));
        const download = await h.page("the download page", "/html/download.html");
        const [dw] = await h.viewportOf(download);
        expect("the download view stays on show", dw > 540, `width ${dw}`);
        // The download bar above the page shows the failure in red in its
        // message line (the lower half of the 48-pixel bar at the top of the
        // main pane, which starts 66 pixels from the window's top).
        const red = h.redShare(380, 91, 200, 18); // the centred message
        expect("the download bar shows the failure in red", red > 0.01, `red share ${red}`);

        // The next game downloads and plays.
        await pickFromList(h, second);
        const firstPlayer = await waitForPlaying(h, `game ${second.id} to play`);
        await h.page(`the description of game ${second.id}`, `/data/${second.id}/${second.id}.html`);
        const secondRecord = readIni(path.join(h.dataFolder(), String(second.id), "config.ini"));
        expect(
            `game ${second.id} is recorded as played`,
            Math.abs(Number(secondRecord.time) - Date.now() / 1000) < 600,
            JSON.stringify(secondRecord),
        );

        // A third game replaces it: a fresh player plays it and the
        // previous one is gone.
        await pickFromList(h, third);
        await waitFor("the previous player to close", () => firstPlayer.isClosed(), 30000);
        const secondPlayer = await waitForPlaying(h, `game ${third.id} to play`);
        expect("a fresh player plays the third game", secondPlayer !== firstPlayer);
        // Its description has not arrived: the panel says there is none,
        // then shows the description as soon as it is there.
        await h.page(`the page saying game ${third.id} has no description`, (url) =>
            url.includes("/html/noexplain.html?"),
        );
        const text = path.join(h.dataFolder(), String(third.id), `${third.id}.html`);
        expect("the description is still on its way", !fs.existsSync(text) || fs.statSync(text).size === 0);
        releaseText();
        await h.page(`the description of game ${third.id}`, `/data/${third.id}/${third.id}.html`);
        const playing = await playingPlayers(h);
        expect("one movie plays", playing.length === 1 && playing[0] === secondPlayer, playing.map((p) => p.url()).join(", "));
        const movies = h.requests().filter((r) => r.target === `/game/${third.id}.swf`);
        expect("the third movie was fetched once", movies.length === 1, movies.map((r) => r.line).join(" | "));
        const thirdRecord = readIni(path.join(h.dataFolder(), String(third.id), "config.ini"));
        expect(
            `game ${third.id} is recorded as played`,
            Math.abs(Number(thirdRecord.time) - Date.now() / 1000) < 600,
            JSON.stringify(thirdRecord),
        );
    },

    // The version update in the real program: the frame starts the check,
    // which finds a newer version, downloads its package into the update
    // folder and asks; Yes starts the package with -set_integration and
    // closes the client, which writes the update state file.
    async version_update(h, expect) {
        const now = Math.floor(Date.now() / 1000);
        const firstSetup = now - 9 * 86400;
        fs.writeFileSync(
            path.join(h.configFolder(), "config.ini"),
            `[VersionUpdate]\r\nFirstSetupTime=${firstSetup}\r\n`,
        );
        await h.startDisplay();
        await h.startCatalogue(["--version", "1.0.1.1370"]);
        await h.startClient();
        await h.waitForRequest("the update descriptor", (r) => r.target === "/flash/rivgame/config.ini");
        await h.waitForRequest("the setup package", (r) => r.target === "/flash/rivgame/QuillmoorSetup.sh");
        const update = path.join(h.configFolder(), "update");
        const question = await waitFor("the update question", () => h.windowsNamed("升级提示")[0], 30000, 200);
        expect("the question window appears", !!question);
        expect("the package is in the update folder", fs.existsSync(path.join(update, "QuillmoorSetup.sh")));
        expect("the package has not run yet", !fs.existsSync(path.join(update, "QuillmoorSetup.log")));
        expect("the client still runs while it asks", !h.client.exited);

        // Yes is the question's default: Enter in it answers yes. Without a
        // window manager the frame, shown after its start-up delay, can take
        // the keyboard back from the question: raise and focus it again until
        // the Enter reaches it.
        for (let attempt = 0; attempt < 5 && h.windowsNamed("升级提示").includes(question); ++attempt) {
            h.xdotool("windowraise", question);
            h.xdotool("windowfocus", "--sync", question);
            h.xdotool("key", "--clearmodifiers", "Return");
            await waitFor("the question to go", () => !h.windowsNamed("升级提示").includes(question), 3000).catch(
                () => null,
            );
        }
        await waitFor("the client to close", () => h.client.exited, 20000);
        expect("the client ended with code 0", h.client.code === 0, String(h.client.code));
        const log = await waitFor(
            "the package's run",
            () => {
                const file = path.join(update, "QuillmoorSetup.log");
                return fs.existsSync(file) ? fs.readFileSync(file, "utf8") : null;
            },
            10000,
        );
        expect("the package ran once with -set_integration", /ran with -set_integration\n$/.test(log) && log.split("\n").length === 2, log);
        const state = readIni(path.join(h.configFolder(), "config.ini"));
        expect("the first setup time is kept", Number(state.FirstSetupTime) === firstSetup, JSON.stringify(state));
        for (const key of ["LastSetupTime", "LastLoadTime", "LastSetupClewTime"]) {
            expect(`${key} is now`, Math.abs(Number(state[key]) - now) < 600, JSON.stringify(state));
        }
        expect(
            "the state names the package",
            Buffer.from(state.setupFullPath || "", "latin1").toString() === path.join(update, "QuillmoorSetup.sh"),
            JSON.stringify(state),
        );
    },
};
