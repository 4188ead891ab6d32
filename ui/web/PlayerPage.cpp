#include "ui/web/PlayerPage.h"

namespace qm::player
{

QByteArray PageHtml()
{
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
    var current = { state: 'idle', scale: 'showAll', generation: 0, error: '' };
    var element = null;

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

    function player() {
        if (!element) {
            element = window.RufflePlayer.newest().createPlayer();
            element.id = 'player';
            element.setAttribute('tabindex', '0');
            document.body.appendChild(element);
        }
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

    window.qmLoad = function (url, scale, generation) {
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
            var p = player();
            var control = api();
            var loading;
            try {
                loading = control.load({
                    data: xhr.response,
                    scale: scale,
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
                });
            } catch (e) {
                report('failed', generation, String(e));
                return;
            }
            Promise.resolve(loading).then(function () {
                report('playing', generation);
                if (document.hasFocus())
                    p.focus();
            }, function (e) {
                report('failed', generation, String(e));
            });
        };
        xhr.onerror = function () { report('failed', generation, 'could not read the movie'); };
        xhr.send();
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

    window.qmState = function () {
        var control = api();
        return {
            state: current.state,
            playing: !!(control && current.state === 'playing' && control.isPlaying),
            scale: current.scale,
            generation: current.generation,
            error: current.error
        };
    };
})();
</script>
</body></html>
)html");
}

} // namespace qm::player
