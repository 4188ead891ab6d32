/*
 * Supplies the single HTML page every game host loads, with all its logic as inline script. A
 * fetch replacement built on XMLHttpRequest is installed before the web player's script loads. The
 * page then swaps window.localStorage for a proxy over the current game's store and exposes the qm
 * functions the host calls. qmLoad tags each request with a generation, and a result whose
 * generation differs from current.generation is dropped, so a superseded load can neither report
 * nor start a player. Shared-object writes and state changes reach the host through console
 * messages.
 */
#include "ui/web/PlayerPage.h"

namespace qm::player
{

// Takes nothing and returns the same bytes for every host. What differs per host comes from
// location.hostname at run time. The store uses it to map the player's object names
// "<host>/<path>/<name>" to and from "localhost/<path>/<name>", so a game's saves match across
// host names.
QByteArray PageHtml()
{
    // The fetch wrapper maps a status outside 200..599, such as 0, to 200, and gives a 204 no body
    // because Response refuses one for that status. In "exactFit", an 800 x 600 window and a 400 x
    // 400 stage give shown = min(2, 1.5) = 1.5 and stretch [800 / 600, 600 / 600] = [1.33, 1].
    // looksLikeMovie reads bytes 4 to 7 as a little-endian length that must exceed 8, and byte 3
    // must be at least 1. An empty key resets the store on every load, and reportSave then sends
    // nothing. qmWarm returns false until a warm-up load has succeeded.
    return QByteArrayLiteral(R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>player</title>
<style>
html, body { margin: 0; padding: 0; width: 100%; height: 100%; overflow: hidden; background: #000; }
#player { display: block; width: 100%; height: 100%; }
</style>
<script>
// The web engine refuses fetch() on this page's scheme; the web player
// fetches its own files, so fetch is carried over XMLHttpRequest, which works.
(function () {
    window.fetch = function (input, init) {
        return new Promise(function (resolve, reject) {
            var url = (input && typeof input === 'object' && input.url) ? input.url : String(input);
            var xhr = new XMLHttpRequest();
            xhr.open((init && init.method) || 'GET', url);
            xhr.responseType = 'arraybuffer';
            xhr.onload = function () {
                var status = (xhr.status >= 200 && xhr.status <= 599) ? xhr.status : 200;
                var type = xhr.getResponseHeader('Content-Type') || '';
                resolve(new Response(status === 204 ? null : xhr.response,
                                     { status: status, headers: { 'Content-Type': type } }));
            };
            xhr.onerror = function () { reject(new TypeError('could not load ' + url)); };
            xhr.send();
        });
    };
})();
</script>
<script src="ruffle/ruffle.js"></script>
</head><body>
<script>
(function () {
    var current = { state: 'idle', scale: 'showAll', stretch: [1, 1], generation: 0, error: '', warm: false };
    var element = null;

    // The current game's shared objects. The player reads and writes them as
    // properties of window.localStorage; the host keeps them on disk.
    var saves = { key: '', secret: '', data: Object.create(null) };
    function reportSave(name, value) {
        if (!saves.key)
            return;
        console.log('quillmoor-save:' + saves.secret + ':' +
                    JSON.stringify({ k: saves.key, n: name, v: value }));
    }
    // The player names an object "<page's host>/<movie path>/<name>"; the
    // page's host is new for every game host, so the stores keep the names
    // under "localhost/", as the player names the objects of local movies.
    var ownHost = location.hostname + '/';
    function stored(name) {
        return name.startsWith(ownHost) ? 'localhost/' + name.slice(ownHost.length) : name;
    }
    function shown(name) {
        return name.startsWith('localhost/') ? ownHost + name.slice('localhost/'.length) : name;
    }
    function has(name) {
        return typeof name === 'string' && Object.prototype.hasOwnProperty.call(saves.data, stored(name));
    }
    var store = new Proxy(Object.create(null), {
        get: function (target, name) {
            return has(name) ? saves.data[stored(name)] : undefined;
        },
        set: function (target, name, value) {
            if (typeof name !== 'string')
                return false;
            var key = stored(name);
            saves.data[key] = String(value);
            reportSave(key, saves.data[key]);
            return true;
        },
        deleteProperty: function (target, name) {
            if (has(name)) {
                var key = stored(name);
                delete saves.data[key];
                reportSave(key, null);
            }
            return true;
        },
        has: function (target, name) { return has(name); },
        ownKeys: function () { return Object.keys(saves.data).map(shown); },
        getOwnPropertyDescriptor: function (target, name) {
            if (!has(name))
                return undefined;
            return { value: saves.data[stored(name)], writable: true, enumerable: true, configurable: true };
        }
    });
    Object.defineProperty(window, 'localStorage', { value: store, configurable: false, writable: false });

    function report(state, generation, error) {
        if (generation !== current.generation)
            return;
        current.state = state;
        current.error = error || '';
        console.log('quillmoor-player:' + state + ':' + generation);
    }

    function api() {
        if (!element)
            return null;
        return typeof element.ruffle === 'function' ? element.ruffle() : element;
    }

    // The movie is always run shown whole; stretching it to the window is a
    // transform of the player element with a factor for each axis, so the
    // running movie never starts again for it. The stage the movie shows
    // whole fills one axis of the page: the other one is stretched.
    function applyScale() {
        var stretch = [1, 1];
        var control = api();
        var meta = control && control.metadata;
        if (current.scale === 'exactFit' && meta && meta.width > 0 && meta.height > 0) {
            var w = window.innerWidth, h = window.innerHeight;
            var shown = Math.min(w / meta.width, h / meta.height);
            if (shown > 0)
                stretch = [w / (meta.width * shown), h / (meta.height * shown)];
        }
        current.stretch = stretch;
        if (element)
            element.style.transform = (stretch[0] === 1 && stretch[1] === 1)
                ? '' : 'scale(' + stretch[0] + ', ' + stretch[1] + ')';
    }
    window.addEventListener('resize', applyScale);

    function removePlayer() {
        if (element) {
            element.remove();
            element = null;
        }
    }

    function newPlayer() {
        removePlayer();
        element = window.RufflePlayer.newest().createPlayer();
        element.id = 'player';
        element.setAttribute('tabindex', '0');
        element.addEventListener('loadedmetadata', applyScale);
        document.body.appendChild(element);
        return element;
    }

    // Signature FWS, CWS or ZWS, a version and a stored length past the header.
    function looksLikeMovie(buffer) {
        if (!buffer || buffer.byteLength < 8)
            return false;
        var b = new Uint8Array(buffer, 0, 8);
        var kind = String.fromCharCode(b[0], b[1], b[2]);
        if (kind !== 'FWS' && kind !== 'CWS' && kind !== 'ZWS')
            return false;
        var length = b[4] | (b[5] << 8) | (b[6] << 16) | (b[7] << 24);
        return b[3] >= 1 && (length >>> 0) > 8;
    }

    var kSettings = {
        scale: 'showAll',
        quality: 'high',
        backgroundColor: '#000000',
        letterbox: 'on',
        autoplay: 'on',
        splashScreen: false,
        unmuteOverlay: 'hidden',
        contextMenu: 'off',
        allowNetworking: 'internal',
        allowScriptAccess: false,
        openUrlMode: 'deny',
        showSwfDownload: false
    };

    window.qmLoad = function (url, scale, generation, gameSaves) {
        current.generation = generation;
        current.scale = scale;
        report('loading', generation);
        if (!window.RufflePlayer) {
            report('failed', generation, 'no player');
            return;
        }
        var xhr = new XMLHttpRequest();
        xhr.open('GET', url);
        xhr.responseType = 'arraybuffer';
        xhr.onload = function () {
            if (generation !== current.generation)
                return;
            if (!looksLikeMovie(xhr.response)) {
                report('failed', generation, 'not a movie');
                return;
            }
            // The previous player goes first: it writes what its movie left
            // unsaved into its own game's store.
            removePlayer();
            // The same game again keeps the page's store, which has what the
            // previous player wrote just now; another game gets its own.
            var key = gameSaves && gameSaves.key ? String(gameSaves.key) : '';
            if (key !== saves.key || !key) {
                saves = { key: key, secret: '', data: Object.create(null) };
                if (key)
                    for (var name in gameSaves.data)
                        if (typeof gameSaves.data[name] === 'string')
                            saves.data[name] = gameSaves.data[name];
            }
            if (key)
                saves.secret = String(gameSaves.secret);
            var p = newPlayer();
            var control = api();
            var loading;
            try {
                loading = control.load(Object.assign({ data: xhr.response }, kSettings));
            } catch (e) {
                report('failed', generation, String(e));
                return;
            }
            Promise.resolve(loading).then(function () {
                report('playing', generation);
                applyScale();
                if (document.hasFocus())
                    p.focus();
            }, function (e) {
                report('failed', generation, String(e));
            });
        };
        xhr.onerror = function () { report('failed', generation, 'could not read the movie'); };
        xhr.send();
    };

    window.qmScale = function (scale) {
        current.scale = scale;
        applyScale();
        return current.stretch;
    };

    // Playback is controlled on the player element (its API object only
    // tells whether it plays).
    window.qmPause = function (pause) {
        if (!element || current.state !== 'playing')
            return false;
        var control = typeof element.pause === 'function' ? element : api();
        if (pause && control.isPlaying)
            control.pause();
        else if (!pause && !control.isPlaying)
            control.play();
        return !!control.isPlaying;
    };

    window.qmFocus = function () {
        if (element)
            element.focus();
        return !!element && document.activeElement === element;
    };

    // A one-frame movie of an empty 16 x 16 stage: loading it makes the
    // player fetch and compile its code, which every later player element of
    // the page reuses.
    var kWarmMovie = 'RldTBhsAAABQAKAACgAADAEAQwIAAABAAAAA';

    window.qmWarm = function () {
        if (current.warm || element || !window.RufflePlayer)
            return current.warm;
        var bytes = Uint8Array.from(atob(kWarmMovie), function (c) { return c.charCodeAt(0); });
        var warm = window.RufflePlayer.newest().createPlayer();
        warm.style.cssText = 'position: absolute; left: 0; top: 0; width: 1px; height: 1px; visibility: hidden';
        document.body.appendChild(warm);
        var control = typeof warm.ruffle === 'function' ? warm.ruffle() : warm;
        Promise.resolve(control.load(Object.assign({ data: bytes.buffer }, kSettings, { autoplay: 'off' })))
            .then(function () { current.warm = true; }, function () {})
            .then(function () { warm.remove(); });
        return false;
    };

    window.qmUnload = function () {
        removePlayer();
        return true;
    };

    window.qmState = function () {
        var control = api();
        return {
            state: current.state,
            playing: !!(control && current.state === 'playing' && control.isPlaying),
            scale: current.scale,
            stretch: current.stretch,
            generation: current.generation,
            error: current.error,
            warm: current.warm
        };
    };
})();
</script>
</body></html>
)html");
}

} // namespace qm::player
