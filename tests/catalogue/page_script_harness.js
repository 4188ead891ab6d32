// Runs the scripts of one of the client's local pages against a minimal
// document, the way the embedded browser would, and prints what the page
// shows and where it navigates as JSON.
//
// node page_script_harness.js PAGE.html URL [ELEMENT_ID CHECKED]
// With ELEMENT_ID, that control is set (1 or 0) and its change event fired.
'use strict';
const fs = require('fs');
const vm = require('vm');

const [file, url, changeId, changeValue] = process.argv.slice(2);
const html = new TextDecoder('gbk').decode(fs.readFileSync(file));

const elements = {};
for (const match of html.matchAll(/<(\w+)([^>]*)\sid="([^"]+)"([^>]*)>/g)) {
    const attributes = match[2] + match[4];
    const type = (/type="(\w+)"/.exec(attributes) || [])[1] || '';
    const name = (/name="(\w+)"/.exec(attributes) || [])[1] || '';
    elements[match[3]] = {
        tag: match[1], type, name, checked: false, textContent: '', innerHTML: '', listeners: {},
        hidden: /\shidden(?=[\s=]|$)/.test(attributes),
        addEventListener(event, handler) { (this.listeners[event] = this.listeners[event] || []).push(handler); },
    };
}

let navigatedTo = null;
const search = url.indexOf('?') >= 0 ? url.substring(url.indexOf('?')).split('#')[0] : '';
const hash = url.indexOf('#') >= 0 ? url.substring(url.indexOf('#')) : '';
const location = {
    get href() { return url; },
    set href(value) { navigatedTo = value; },
    search, hash,
};
const document = {
    getElementById: (id) => elements[id] || null,
    write: () => { throw new Error('document.write is not allowed'); },
};
const context = vm.createContext({ location, document, window: {}, console });
for (const match of html.matchAll(/<script>([\s\S]*?)<\/script>/g))
    vm.runInContext(match[1], context);

if (changeId) {
    const element = elements[changeId];
    element.checked = changeValue === '1';
    if (element.type === 'radio' && element.checked)
        for (const other of Object.values(elements))
            if (other !== element && other.type === 'radio' && other.name === element.name)
                other.checked = false;
    for (const handler of element.listeners.change || [])
        handler({ target: element });
}

const shown = {};
for (const [id, e] of Object.entries(elements))
    shown[id] = { checked: e.checked, textContent: e.textContent, innerHTML: e.innerHTML, hidden: e.hidden };
process.stdout.write(JSON.stringify({ elements: shown, navigatedTo }));
