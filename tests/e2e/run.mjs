// Runs one end-to-end scenario:
//   node run.mjs --scenario NAME --client PROGRAM --server CATALOGUE_SERVER --port PORT
// PROGRAM must be built for the catalogue host www.quillmoor.localhost:PORT.
// Exit code 0 when every check passed. On failure a screenshot, the request
// log and the client's output are kept in the current folder as
// e2e-NAME-failure.*.
import fs from "node:fs";
import { Harness } from "./harness.mjs";
import { desktopScenarios } from "./desktop_scenarios.mjs";
import { faultScenarios } from "./faults.mjs";
import { scenarios as browsingScenarios } from "./scenarios.mjs";

const scenarios = { ...browsingScenarios, ...desktopScenarios, ...faultScenarios };

const kScenarioTimeoutMs = 150000;
// The fault scenarios restart the client ten times or wait out a stalled
// transfer.
const kLongScenarioTimeoutMs = 400000;

function parseArguments(argv) {
    const options = {};
    for (let i = 0; i < argv.length; i += 2) {
        if (!argv[i].startsWith("--") || i + 1 >= argv.length) throw new Error(`bad argument ${argv[i]}`);
        options[argv[i].substring(2)] = argv[i + 1];
    }
    for (const name of ["scenario", "client", "server", "port"]) {
        if (!options[name]) throw new Error(`--${name} is missing`);
    }
    return options;
}

const options = parseArguments(process.argv.slice(2));
const scenario = scenarios[options.scenario];
if (!scenario) {
    console.error(`unknown scenario ${options.scenario}; known: ${Object.keys(scenarios).join(", ")}`);
    process.exit(2);
}

// Leftovers of an earlier failed run of this scenario would mislead.
const prefix = `e2e-${options.scenario}-failure`;
for (const file of fs.readdirSync(".")) {
    if (file.startsWith(`${prefix}.`)) fs.rmSync(file);
}

const harness = new Harness({ client: options.client, server: options.server, port: Number(options.port) });
const checks = [];
// Records one check; a failed check ends the scenario.
function expect(what, condition, detail = "") {
    checks.push(what);
    if (!condition) throw new Error(`${what}${detail ? `: ${detail}` : ""}`);
    console.log(`ok: ${what}`);
}

const started = Date.now();
let failed = null;
try {
    let timer;
    const timeoutMs = options.scenario.startsWith("fault_") ? kLongScenarioTimeoutMs : kScenarioTimeoutMs;
    const timeout = new Promise((_, reject) => {
        timer = setTimeout(
            () => reject(new Error(`the scenario took longer than ${timeoutMs} ms`)),
            timeoutMs,
        );
    });
    await Promise.race([scenario(harness, expect), timeout]);
    clearTimeout(timer);
} catch (error) {
    failed = error;
}

if (failed) {
    console.error(`FAIL: ${options.scenario}: ${failed.stack ?? failed}`);
    if (harness.display && harness.screenshot(`${prefix}.png`)) console.error(`screenshot: ${prefix}.png`);
    for (const [file, suffix] of [
        [harness.requestLog, "requests.log"],
        [harness.clientLog, "client.log"],
        [harness.openedLog, "opened.log"],
    ]) {
        if (fs.existsSync(file)) {
            fs.copyFileSync(file, `${prefix}.${suffix}`);
            console.error(`--- ${suffix} (kept as ${prefix}.${suffix}) ---`);
            console.error(fs.readFileSync(file, "utf8").split("\n").slice(-40).join("\n"));
        }
    }
}
await harness.stopEverything().catch((error) => console.error(`while stopping: ${error.message}`));
console.log(
    `${options.scenario}: ${failed ? "FAILED" : "passed"} (${checks.length} checks, ${Date.now() - started} ms)`,
);
process.exit(failed ? 1 : 0);
