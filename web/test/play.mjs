// The browser test: the web build in a real browser (Debian's Chromium, headless, driven by puppeteer-core)
// at a phone's size with touch. tools/test-web.sh serves build-web/www and runs this.
//
//   node web/test/play.mjs URL OUTDIR            play: home, level 1 by taps, the win screen, a reload, a
//                                                level recorded (with a quick tap in a slow frame) and
//                                                replayed on the desktop, a hidden page, then a browser
//                                                without WebGL
//   node web/test/play.mjs URL OUTDIR --measure  frames a second on level 1 standing with its tutorial hand,
//                                                then frame times on the largest board (lv850)
//   (MEASURE_SECONDS, MEASURE_TAP_MS, MEASURE_SCALE, and MEASURE_TRACE=FILE for a browser trace of it)
//   node web/test/play.mjs URL OUTDIR --screens  home, a level, pause and win at 412 x 915, 915 x 412 and
//   360 x 640 into OUTDIR/screens/
//   node web/test/play.mjs URL OUTDIR --phone    the same page on a throttled phone profile: the CPU slowed
//   PHONE_THROTTLE times (default 4) through DevTools; navigation to the loading screen drawn and to the
//   home screen taking taps, frame intervals on lv850 with snakes running, the download's gzip size
//
// The page tells where things are (serpentineProbe: the game's state and level, the snakes' heads and
// named interface objects in page pixels) and the game's own log lines come through the console; every
// tap is a real touch through the browser (page.touchscreen), so it takes the path a phone's takes.
// Screenshots go to OUTDIR. Exit code 0 when every check held.
import { spawnSync } from "child_process";
import { createRequire } from "module";
import fs from "fs";
import os from "os";
import path from "path";
import { fileURLToPath } from "url";
import zlib from "zlib";

const [url, outDir, mode] = process.argv.slice(2);
if (!url || !outDir) {
  console.error("usage: play.mjs URL OUTDIR [--measure | --phone | --screens]");
  process.exit(2);
}
const require = createRequire(path.join(process.env.PUPPETEER_DIR || ".", "node_modules") + "/");
const puppeteer = require("puppeteer-core");
fs.mkdirSync(outDir, { recursive: true });

// MEASURE_SCALE sets another device scale for measurements (the page's pixel count drives the cost of
// drawing in software WebGL).
const PHONE = { width: 412, height: 915, deviceScaleFactor: Number(process.env.MEASURE_SCALE || 2.625), isMobile: true, hasTouch: true };
const log = [];
// The page's console, also written out line by line as it comes, so a run that is cut short leaves it.
const logFile = path.join(outDir, mode ? `${mode.slice(2)}-console.log` : "console.log");
fs.writeFileSync(logFile, "");
const record = (line) => {
  log.push(line);
  fs.appendFileSync(logFile, line + "\n");
};
let failures = 0;
const check = (ok, what) => {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
  return ok;
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A fresh profile: the browser's storage starts empty and lasts across the reload.
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "serpentine-chromium-"));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  userDataDir: profile,
  // Popups blocked as in an ordinary browser (a link must open from a touch); no host but loopback resolves,
  // so a link the game opens never leaves the machine.
  ignoreDefaultArgs: ["--disable-popup-blocking"],
  // The browser's own background traffic (updates, sync, field trials) stays off: it has nowhere to go
  // and its refused connections only slow the start. Chromium refuses to run as root inside its sandbox.
  args: [...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : []), "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
    "--autoplay-policy=document-user-activation-required", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
});
async function phonePage(context) {
  const p = await context.newPage();
  await p.emulate({
    viewport: PHONE,
    userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36",
  });
  p.on("console", (m) => {
    record(m.text());
    if (process.env.WEB_TEST_VERBOSE) console.log(`  console: ${m.text()}`);
  });
  p.on("pageerror", (e) => {
    record(`pageerror: ${e.message}`);
    console.log(`  page error: ${e.message}`);
  });
  return p;
}
// The page the helpers below drive (the consent check switches to a page of its own).
let page = await phonePage(browser);

const probe = (names = "", free = false) =>
  page.evaluate((n, f) => (typeof serpentineProbe === "function" ? serpentineProbe(n, f) : null), names, free);
async function waitFor(what, test, timeoutMs = 30000, names = "") {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const p = await probe(names);
    if (p && (await test(p))) return p;
    if (Date.now() > until) return null;
    await sleep(100);
  }
}
// Whether the console showed a line containing text (from line `since` on).
const logged = (text, since = 0) => log.slice(since).some((l) => l.includes(text));
async function waitForLog(text, timeoutMs = 30000, since = 0) {
  const until = Date.now() + timeoutMs;
  while (!logged(text, since)) {
    if (Date.now() > until) return false;
    await sleep(100);
  }
  return true;
}
const shot = async (name) => {
  const file = path.join(outDir, name);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  await page.screenshot({ path: file });
  console.log(`     screenshot ${file}`);
};
// The share of pixels in the middle band of a screenshot (a fifth to four fifths of its height) that are
// nearly black: the board's backdrop is a slate blue, so a board that failed to show reads close to 1.
function readPng(file) {
  const png = fs.readFileSync(file);
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at), type = png.toString("ascii", at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[body[9]];
      if (body[8] !== 8 || !channels || body[12] !== 0) throw new Error(`${file}: not an 8-bit RGB(A) PNG`);
    } else if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? rows[(y - 1) * stride + i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + i] = v & 255;
    }
  }
  return { width, height, channels, stride, rows };
}
function darkShare(file) {
  const { width, height, channels, stride, rows } = readPng(file);
  let dark = 0, all = 0;
  for (let y = Math.floor(height / 5); y < Math.floor((4 * height) / 5); y += 4) {
    for (let x = 0; x < width; x += 4) {
      const o = y * stride + x * channels;
      if (rows[o] + rows[o + 1] + rows[o + 2] < 30) dark++;
      all++;
    }
  }
  return dark / Math.max(1, all);
}
function boardShown(name) {
  const share = darkShare(path.join(outDir, name));
  return check(share < 0.05, `the board is drawn in ${name} (${(100 * share).toFixed(1)} % of its middle nearly black)`);
}
async function tap(x, y) {
  await page.touchscreen.tap(x, y);
}

// The home screen of a page just (re)loaded: the game logs "HomeUI shown" once it has read the saved data
// (the loading screen before it also reads as the home state).
async function waitForHome(since, timeoutMs = 60000) {
  if (!(await waitForLog("HomeUI shown", timeoutMs, since))) return null;
  return waitFor("home", (p) => p.scene === "Game" && p.state === "Home", 10000);
}

async function openPage(address = url) {
  const started = Date.now();
  const since = log.length;
  await page.goto(address, { waitUntil: "load" });
  const home = await waitForHome(since);
  check(home !== null, `the game reached its home state (${((Date.now() - started) / 1000).toFixed(1)} s after loading)`);
  return home;
}

// Into level 1: the home screen's play button when there is one, else the keyboard's R (what the game
// offers until the home screen is built).
async function startLevel() {
  const home = await probe("PlayBtn");
  const play = home.objects && home.objects.PlayBtn;
  if (play) {
    console.log(`     tapping the play button at (${play.x.toFixed(0)}, ${play.y.toFixed(0)})`);
    await tap(play.x, play.y);
  } else {
    console.log("     no play button on the home screen: pressing R");
    await page.keyboard.press("KeyR");
  }
  return waitFor("play", (p) => p.state === "Play" && p.snakes.length > 0, 20000);
}

// The board once it has come to rest: the snakes' heads in the same places before and after a few of the
// page's animation frames (a level that is still being laid out or zoomed moves them). Its probe.
async function boardSettled(timeoutMs = 10000) {
  const until = Date.now() + timeoutMs;
  const heads = (p) => JSON.stringify(p.snakes.map((t) => [t.name, Math.round(t.x), Math.round(t.y), t.moving]));
  for (;;) {
    const before = await probe("", true);
    if (before.state !== "Play" || Date.now() > until) return before;
    await animationFrames(4);
    const after = await probe("", true);
    if (heads(after) === heads(before)) return after;
  }
}

// The win screen of a clear (the log from `since` on), as a player meets it: a second of game time after
// it comes up the game may put an interstitial advertisement over it (every third clear); that one runs
// its countdown and is closed with its own close button before the win screen's buttons are tapped.
async function winScreen(since) {
  if (!(await waitForLog("WinUI shown", 10000, since))) return false;
  const shownAt = (await probe()).time;
  await waitFor("advert decided", (p) => p.time >= shownAt + 1.25, 10000);
  const advert = await probe("FullScreen");
  if (advert.objects && advert.objects.FullScreen) {
    const close = await settled("FullScreen/Close", 30000);
    if (!check(close !== null, "the interstitial advertisement over the win screen shows its close button")) return false;
    await tap(close.x, close.y);
    check((await waitFor("advert closed", (p) => !(p.objects && p.objects.FullScreen), 10000, "FullScreen")) !== null,
      "the interstitial advertisement over the win screen closed");
  }
  return true;
}

// Taps each standing snake's head, one at a time, until the level is cleared.
async function tapSnakesOut(maxTaps) {
  let taps = 0;
  const since = log.length;
  await boardSettled();
  for (;;) {
    const p = await probe("", true);
    if (p.state !== "Play") return { state: p.state, taps, since };
    // A free snake when the probes show one (a blocked one would bump and cost a life).
    const standing = p.snakes.filter((s) => !s.moving).sort((a, b) => b.free - a.free);
    if (standing.length === 0 || taps >= maxTaps) {
      await sleep(100);
      if (taps >= maxTaps) return { state: p.state, taps, since };
      continue;
    }
    const s = standing[0];
    await tap(s.x, s.y);
    taps++;
    // The game takes the tap (the snake sets off, or the level ends), then the snake runs out or bumps
    // and slides back before the next tap.
    const mine = (q) => q.snakes.find((t) => t.name === s.name);
    await waitFor("tap taken", (q) => q.state !== "Play" || !mine(q) || mine(q).moving, 3000);
    await waitFor("run", (q) => q.state !== "Play" || !mine(q) || !mine(q).moving, 10000);
  }
}

// Waits until the named interface object is shown and has come to rest: the same place before and after
// the page has run a few animation frames (a tween runs an engine frame in each, so a popup still opening
// would have moved, however slow the machine). Its probe, or null.
const animationFrames = (n) => page.evaluate((count) => new Promise((done) => {
  const step = () => (--count <= 0 ? done() : requestAnimationFrame(step));
  requestAnimationFrame(step);
}), n);
async function settled(name, timeoutMs = 10000) {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    const before = await probe(name);
    const a = before && before.objects && before.objects[name];
    if (!a) {
      await sleep(100);
      continue;
    }
    await animationFrames(4);
    await sleep(50);
    const after = await probe(name);
    const b = after && after.objects && after.objects[name];
    if (b && Math.abs(a.x - b.x) < 0.5 && Math.abs(a.y - b.y) < 0.5) return b;
  }
  return null;
}

// Taps a named control once it rests, and checks that the touch went to it: it lies inside the page, no
// advert banner took the tap (the banner logs its click and opens a tab), and `done` (a probe test)
// comes true. One check line; the probe that met it, or null.
async function tapControl(name, what, done, timeoutMs = 10000) {
  const at = await settled(name);
  if (!at) {
    check(false, `${what}: ${name} is not on screen`);
    return null;
  }
  const view = page.viewport();
  const where = `${name} at (${at.x.toFixed(0)}, ${at.y.toFixed(0)})`;
  const inside = at.x > 0 && at.x < view.width && at.y > 0 && at.y < view.height;
  const since = log.length;
  const pages = (await browser.pages()).length;
  await tap(at.x, at.y);
  const after = await waitFor(what, done, timeoutMs);
  const banner = logged("Banner view was clicked.", since) || (await browser.pages()).length !== pages;
  check(inside && after !== null && !banner, `${what}: tapping ${where} did its job` +
    (inside ? "" : `; it lies outside the ${view.width} x ${view.height} page`) +
    (after ? "" : "; nothing came of it") + (banner ? "; the advert banner took the tap" : ""));
  return after;
}

// What the page's live region for screen readers says now ("" before the game has said anything).
const announced = () => page.evaluate(() => {
  const el = document.getElementById("announcer");
  return el ? `${el.getAttribute("aria-live")}|${el.textContent}` : "";
});

// Waits until the live region says text (it must be a polite live region); the last text seen otherwise.
async function waitForAnnouncement(text, timeoutMs = 5000) {
  const until = Date.now() + timeoutMs;
  let last = "";
  while (Date.now() < until) {
    last = await announced();
    if (last === `polite|${text}`) return { ok: true, last };
    await sleep(100);
  }
  return { ok: false, last };
}

const audioState = () => page.evaluate(() => {
  const sdl = typeof Module !== "undefined" && Module.SDL2;
  return sdl && sdl.audioContext ? sdl.audioContext.state : "none";
});

// Two fingers through the DevTools protocol (puppeteer's touchscreen has one): from two points to two
// others in `steps` moves.
async function twoFingers(cdp, from, to, steps = 8) {
  const points = (t) => from.map((p, i) => ({ x: p.x + (to[i].x - p.x) * t, y: p.y + (to[i].y - p.y) * t, id: i }));
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: points(0) });
  for (let k = 1; k <= steps; k++) {
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: points(k / steps) });
    await sleep(30);
  }
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}
async function drag(cdp, from, to, steps = 8) {
  const at = (t) => [{ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t, id: 0 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: at(0) });
  for (let k = 1; k <= steps; k++) {
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: at(k / steps) });
    await sleep(30);
  }
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

// The settings popup from home: the privacy button opens the policy in a new tab, the music switch
// turns music off, and after a reload the switch still reads off.
async function settings() {
  const openSettings = async () => {
    const home = await probe("SettingBtn");
    const b = home.objects && home.objects.SettingBtn;
    if (!b) return null;
    await tap(b.x, b.y);
    return waitFor("settings", (p) => p.objects && p.objects["ToggleButtons/Music"], 5000, "ToggleButtons/Music,Privacy,Close");
  };
  let popup = await openSettings();
  if (!check(popup !== null, "the home screen's settings button opened the settings")) return;
  await settled("Privacy");  // the popup's opening animation; its buttons are tapped where it comes to rest
  popup = await probe("ToggleButtons/Music,Privacy,Close");
  await shot("4b-settings.png");
  const opened = new Promise((resolve) => {
    const onTarget = (t) => {
      if (t.type() === "page") { browser.off("targetcreated", onTarget); resolve(t.url()); }
    };
    browser.on("targetcreated", onTarget);
    setTimeout(() => { browser.off("targetcreated", onTarget); resolve(null); }, 5000);
  });
  const privacy = popup.objects.Privacy;
  console.log(`     tapping Privacy at (${privacy.x.toFixed(0)}, ${privacy.y.toFixed(0)})`);
  await tap(privacy.x, privacy.y);
  const tabUrl = await opened;
  check(tabUrl !== null && /^https:\/\/.*privacy/.test(tabUrl), `the privacy button opened the policy in a new tab (${tabUrl})`);
  for (const other of await browser.pages()) if (other !== page && other.url().startsWith("https:")) await other.close();
  await page.bringToFront();
  const since = log.length;
  const music = popup.objects["ToggleButtons/Music"];
  await tap(music.x, music.y);
  check(await waitForLog("Music toggled: False", 5000, since), "the music switch turned music off");
  await waitForLog("serpentine: storage synced", 5000, since);
  await sleep(500);
  const reloadedAt = log.length;
  await page.reload({ waitUntil: "load" });
  await waitForHome(reloadedAt);
  let again = await openSettings();
  const closeName = "PauseSettingUI/Content/Board/Close";
  if (again) await settled(closeName);
  if (again) again = await probe(`ToggleButtons/Music,Privacy,${closeName}`);
  const off = again && (await probe("ToggleButtons/Music/Off,ToggleButtons/Music/On")).objects;
  check(off && off["ToggleButtons/Music/Off"] && !off["ToggleButtons/Music/On"], "after a reload the music switch still reads off");
  await shot("4c-settings-reload.png");
  const close = again && again.objects[closeName];
  if (check(close !== undefined, "the settings popup shows its close button")) {
    await tap(close.x, close.y);
    const closed = await waitFor("settings closed", (p) => !(p.objects && p.objects["ToggleButtons/Music"]), 5000, "ToggleButtons/Music");
    check(closed !== null, "the close button closed the settings");
    await sleep(300);
  }
}

// A pinch and a drag on the largest board (in test mode: nothing is saved).
async function pinchAndDrag() {
  await page.evaluate(() => serpentinePlayLevel(850));
  const board = await waitFor("lv850", (p) => p.state === "Play" && p.level === 850 && p.snakes.length > 0, 30000);
  if (!check(board !== null, "the largest board (lv850) came up for the pinch")) return;
  await sleep(1500);
  const cdp = await page.target().createCDPSession();
  const before = (await probe()).camera;
  // Fingers spread apart over the middle of the board, in the vertical where snakes do not stop them.
  await twoFingers(cdp, [{ x: 206, y: 430 }, { x: 206, y: 490 }], [{ x: 206, y: 330 }, { x: 206, y: 590 }]);
  await sleep(800);
  const zoomed = (await probe()).camera;
  check(zoomed.size < before.size * 0.9, `a two-finger pinch outwards zoomed in (camera half height ${before.size.toFixed(2)} -> ${zoomed.size.toFixed(2)})`);
  await shot("5-pinched.png");
  boardShown("5-pinched.png");
  await drag(cdp, { x: 300, y: 700 }, { x: 120, y: 500 });
  await sleep(800);
  const dragged = (await probe()).camera;
  const moved = Math.hypot(dragged.x - zoomed.x, dragged.y - zoomed.y);
  check(moved > 0.2, `a one-finger drag moved the view (${moved.toFixed(2)} world units)`);
  await shot("6-dragged.png");
  boardShown("6-dragged.png");
}

// The page put away in the middle of a level: another tab brought to the front (as a phone's home button
// or another app would), so the browser hides the page. The level pauses and its clock stands still, the
// store is written and the sound stops; back on the page, the pause popup is up and Resume plays on. A
// tap on a snake first: the phone buzzes through navigator.vibrate.
async function hiddenPage() {
  const start = await probe("", true);
  if (!check(start && start.state === "Play", `a level is being played before the page is hidden (${start && start.state})`)) return;
  await page.evaluate(() => {
    window.serpentineVibrations = [];
    navigator.vibrate = (pattern) => { window.serpentineVibrations.push(pattern); return true; };
  });
  const free = start.snakes.find((s) => !s.moving && s.free && s.x > 20 && s.x < PHONE.width - 20 && s.y > 120 && s.y < PHONE.height - 160);
  if (!free) console.log("     no free snake on screen to tap: the vibration is not checked here");
  if (free) {
    await tap(free.x, free.y);
    await sleep(300);
    const buzzed = await page.evaluate(() => window.serpentineVibrations.slice());
    check(buzzed.length > 0 && buzzed[0] > 0 && buzzed[0] <= 100, `a tap on a snake buzzed the phone briefly (navigator.vibrate: ${JSON.stringify(buzzed)})`);
  }
  const since = log.length;
  const other = await browser.newPage();
  await other.bringToFront();
  await sleep(300);
  const visibility = await page.evaluate(() => document.visibilityState);
  const away = await probe();
  await sleep(2000);
  const later = await probe();
  const audioAway = await audioState();
  check(visibility === "hidden" && away.state === "Pause", `hidden, the level paused (page ${visibility}, state ${away.state})`);
  check(later.frame === away.frame && later.time === away.time,
    `no frames and no game time while hidden (frame ${away.frame} -> ${later.frame}, time ${away.time.toFixed(3)} -> ${later.time.toFixed(3)} s)`);
  const hiddenAt = log.findIndex((l, i) => i >= since && l.includes("Application hidden"));
  check(hiddenAt >= 0 && (await waitForLog("serpentine: storage synced", 5000, hiddenAt)), "the store was written to the browser's storage when the page was hidden");
  check(audioAway !== "running", `the sound stopped with the page (audio ${audioAway})`);
  await page.bringToFront();
  await other.close();
  const back = await waitFor("pause popup", (p) => p.objects && p.objects.Resume, 5000, "Resume");
  if (!check(back !== null, "back on the page the pause popup is up")) return;
  await sleep(1200);
  const settled = await probe("Resume");
  check(settled.time - away.time < 2.0, `the two seconds away are not game time (${(settled.time - away.time).toFixed(2)} s of game time since the page was hidden, 1.2 s of it back on the page)`);
  check((await audioState()) === "running", `the sound came back with the page (audio ${await audioState()})`);
  await shot("6b-back-paused.png");
  const resume = settled.objects.Resume;
  await tap(resume.x, resume.y);
  check((await waitFor("play again", (p) => p.state === "Play", 5000)) !== null, "Resume plays on");
}

async function play() {
  await openPage();
  await shot("1-home.png");
  // Headless Chromium may not hold sound back as a phone's browser does: suspend the page's audio as that
  // policy would, so the check below sees the page start it again on the first touch (or key).
  const audioHeld = await page.evaluate(async () => {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (!ctx) return "none";
    const was = ctx.state;
    if (was === "running") await ctx.suspend();
    return was;
  });
  const audioBefore = await audioState();
  console.log(`     audio before any touch: ${audioHeld} as the browser made it, ${audioBefore} for the test`);
  const inLevel = await startLevel();
  if (!check(inLevel !== null, "a touch on home started level 1")) return;
  check(inLevel.level === 1, `the level played is 1 (${inLevel.level})`);
  await sleep(600);
  await shot("2-level1.png");
  boardShown("2-level1.png");
  const snakes = inLevel.snakes.length;
  const result = await tapSnakesOut(3 * snakes + 3);
  // Browsers hold sound back until the page is touched; SDL resumes its audio on the first touch.
  const audioAfter = await audioState();
  check(audioBefore !== "running" && audioAfter === "running", `sound started with the first input (audio ${audioBefore} -> ${audioAfter})`);
  check(logged("Banner view loaded an ad") && logged("Interstitial ad loaded") && logged("Rewarded ad loaded"),
    "the simulated ad network answered the banner, interstitial and rewarded loads");
  check(result.state === "LevelClear", `tapping the snakes cleared the level (${result.taps} taps for ${snakes} snakes; state ${result.state})`);
  const clearSaid = await waitForAnnouncement("Level cleared. 40 coins.");
  check(clearSaid.ok, `the live region told a screen reader of the clear (${clearSaid.last || "nothing"})`);
  const win = await waitForLog("WinUI shown", 5000);
  const rested = win && (await settled("DoubleBtn"));
  const buttons = rested && (await probe("DoubleBtn"));
  await shot("3-win.png");
  check(win, "the win screen came up (the game logged \"WinUI shown\")");
  if (!win && logged("Cannot show WinUI")) console.log("     the game has no win screen yet: it logged that it cannot show one");
  // The win screen has moved the game to level 2 and saved it; the page wrote the store to IndexedDB.
  // Its double button shows a rewarded advertisement: the reward (twice the coins) comes when the
  // showing has run its 15 s and the player closes it, and the next level starts.
  if (buttons) {
    const coins = buttons.coin;
    const d = buttons.objects.DoubleBtn;
    console.log(`     tapping the double button at (${d.x.toFixed(0)}, ${d.y.toFixed(0)})`);
    await tap(d.x, d.y);
    const showing = await waitFor("showing", (p) => p.objects && p.objects["FullScreen/Reward"], 10000, "FullScreen/Reward");
    if (check(showing !== null, "the rewarded advertisement came up")) {
      const shownAt = Date.now();
      await sleep(2000);
      await shot("3b-rewarded.png");
      // The reward is earned after 15 s of the showing; closing earlier would forgo it.
      await sleep(Math.max(0, 16000 - (Date.now() - shownAt)));
      const closable = await probe("FullScreen/Close");
      const c = closable.objects["FullScreen/Close"];
      if (!check(c !== undefined, "the advertisement shows its close button")) return;
      await tap(c.x, c.y);
      const level2 = await waitFor("level 2", (p) => p.state === "Play" && p.level === 2, 10000);
      check(level2 !== null && level2.coin === coins + 80,
        `closing it paid the doubled reward and started level 2 (coins ${coins} -> ${level2 ? level2.coin : "?"}, level ${level2 ? level2.level : "?"})`);
      const board = await boardSettled();
      await shot("3c-level2.png");
      // A blocked snake tapped: it bumps, costs a life, and the live region says so.
      const blocked = board.snakes.find((s) => !s.moving && !s.free);
      if (check(blocked !== undefined, "level 2 has a blocked snake to bump")) {
        await tap(blocked.x, blocked.y);
        const bumpSaid = await waitForAnnouncement("Blocked: 2 lives left.");
        check(bumpSaid.ok, `the live region told a screen reader of the bump (${bumpSaid.last || "nothing"})`);
      }
    }
  }
  const synced = log.filter((l) => l.includes("serpentine: storage synced")).length;
  check(synced > 0, `the store was written to the browser's storage (${synced} syncs)`);
  await sleep(500);

  const coinsBefore = (await probe()).coin;
  const reloadedAt = log.length;
  await page.reload({ waitUntil: "load" });
  const again = await waitForHome(reloadedAt);
  if (check(again !== null, "after a reload the game reached its home state again")) {
    check(again.level === 2, `after a reload the current level is 2, the one after the level cleared (${again.level})`);
    check(coinsBefore > 0 && again.coin === coinsBefore, `after a reload the coins are kept (${coinsBefore} before, ${again.coin} after)`);
    await settings();
  }
  await shot("4-after-reload.png");
  await landscape();
  await browserRecordingReplays();
  await offline();
  await safeArea();
  await pinchAndDrag();
  // The page itself never zoomed or scrolled under the pinch and the drag: the game took them.
  const view = await page.evaluate(() => ({ scale: window.visualViewport ? visualViewport.scale : 1, x: scrollX, y: scrollY }));
  check(view.scale === 1 && view.x === 0 && view.y === 0, `the page did not zoom or scroll (scale ${view.scale}, scroll ${view.x}, ${view.y})`);
  await hiddenPage();

  await consentKept();
}

// A quick tap during a slow frame, on a free snake of the level being played: the finger is down 150 ms,
// and the press itself makes the page's next animation frame a busy one of 500 ms (after the game's own
// frame, which sees the press), so the game sees the release in a frame more than 0.2 s after the one
// that saw the press. The press is judged by its events' own times: the snake runs.
async function slowFrameTap() {
  const before = await probe("", true);
  const s = before.snakes.find((t) => !t.moving && t.free);
  if (!check(s !== undefined, "slow frame: the level has a free snake to tap")) return;
  await page.evaluate(() => {
    window.slowFrameTest = { touches: {} };
    const canvas = document.getElementById("canvas");
    canvas.addEventListener("touchstart", (e) => {
      slowFrameTest.touches.touchstart = e.timeStamp;
      requestAnimationFrame(() => {
        const start = performance.now();
        while (performance.now() - start < 500) { /* a slow frame */ }
        slowFrameTest.busy = [start, performance.now()];
      });
    }, { capture: true, once: true });
    canvas.addEventListener("touchend", (e) => { slowFrameTest.touches.touchend = e.timeStamp; }, { capture: true, once: true });
  });
  const cdp = await page.target().createCDPSession();
  const pressed = Date.now();
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: s.x, y: s.y }] });
  await sleep(Math.max(0, 150 - (Date.now() - pressed)));
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
  const ran = await waitFor("run", (q) => q.snakes.length < before.snakes.length || q.snakes.some((t) => t.name === s.name && t.moving), 3000);
  const seen = await page.evaluate(() => slowFrameTest);
  const down = seen.touches.touchstart, up = seen.touches.touchend, busy = seen.busy;
  const during = busy && down < busy[0] && busy[0] < up && up < busy[1];
  check(busy && up - down < 200 && during, `slow frame: the finger was down ${(up - down).toFixed(0)} ms and lifted during a ` +
    `${busy ? (busy[1] - busy[0]).toFixed(0) : "?"} ms frame that began ${busy ? (busy[0] - down).toFixed(0) : "?"} ms after the press`);
  check(ran !== null, `slow frame: the quick tap on ${s.name} sent it out though its release reached the game in a frame ` +
    "more than 0.2 s after the press's");
}

// A level played in the page (a quick tap in a slow frame, another tap) and left through the pause
// popup's Quit is recorded: the page hands the recording out (serpentineLastReplay), the data folder's
// replays/ holds the same text, and the desktop build made from the same sources replays it to the same
// hash (when there is one: SERPENTINE_DESKTOP, else build/serpentine). Leaving before the win screen keeps
// the run free of the interstitial advertisement a clear may bring.
async function browserRecordingReplays() {
  const level = await startLevel();
  if (!check(level !== null, "recorded level: the play button started the current level")) return;
  await sleep(800);
  await slowFrameTap();
  await tapSnakesOut(1);
  await sleep(300);
  const paused = await tapControl("PauseBtn", "recorded level: pause", (p) => p.state === "Pause");
  if (!paused || !(await tapControl("PauseButtonGroup/QuitGame", "recorded level: quit", (p) => p.state === "Home"))) return;
  const text = await page.evaluate(() => serpentineLastReplay());
  const file = path.join(outDir, "browser-level.replay");
  fs.writeFileSync(file, text);
  check(text.startsWith("serpentine-replay 2\n") && text.includes(`\ngame level ${level.level}\n`) && /\nend [0-9]+ [0-9a-f]{16} [a-z]+ [0-9a-f]{16}\n$/.test(text),
    `recorded level: the page hands out level ${level.level}'s recording (${text.length} bytes, ${file})`);
  const stored = await page.evaluate(() => {
    const dir = "/data/replays";
    const names = FS.readdir(dir).filter((n) => n.endsWith(".replay")).sort();
    return names.length ? FS.readFile(dir + "/" + names[names.length - 1], { encoding: "utf8" }) : "";
  });
  check(stored === text, "recorded level: the data folder's replays/ holds the same recording");
  const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
  const desktop = process.env.SERPENTINE_DESKTOP || path.join(root, "build", "serpentine");
  if (!fs.existsSync(desktop)) {
    console.log(`     no desktop build at ${desktop}: the recording is not replayed there`);
    return;
  }
  const run = spawnSync(desktop, ["--replay", file, "--headless"], {
    encoding: "utf8", timeout: 180000, env: { ...process.env, SDL_AUDIODRIVER: "dummy", SDL_VIDEODRIVER: "offscreen" },
  });
  const said = `${run.stdout || ""}${run.stderr || ""}`.trim().split("\n").join(" | ");
  check(run.status === 0, `recorded level: the desktop build replays the page's recording to the same hash (exit ${run.status}: ${said})`);
}

// From home: the phone turned on its side (915 x 412) in the middle of a level: the pause popup's Resume and Quit,
// the home road's current node and the win screen's home button each take a real tap and do their job;
// then upright again.
async function landscape() {
  if (!check((await startLevel()) !== null, "the play button started the current level")) return;
  await page.setViewport({ ...PHONE, width: PHONE.height, height: PHONE.width });
  const side = await waitFor("landscape", (p) => p.screen[0] > p.screen[1], 5000);
  if (!check(side !== null, `turned on its side the game is laid out for the wider screen (${side ? side.screen.join(" x ") : "no change"})`)) return;
  await shot("7-landscape.png");
  const paused = (p) => p.state === "Pause";
  const resume = "PauseButtonGroup/Resume", quit = "PauseButtonGroup/QuitGame";
  if (await tapControl("PauseBtn", "landscape pause", paused)) {
    await settled(resume);
    await shot("7b-landscape-pause.png");
    await tapControl(resume, "landscape resume", (p) => p.state === "Play" && !(p.objects && p.objects[resume]), 10000);
  }
  if (await tapControl("PauseBtn", "landscape pause again", paused)) {
    await tapControl(quit, "landscape quit", (p) => p.state === "Home");
  }
  // The home road: the current level's node starts it (a node under the header or the banner would not).
  const home = await waitFor("home", (p) => p.state === "Home", 10000);
  if (home) {
    await settled("Saga/Node0/Node");
    await shot("7c-landscape-home.png");
    const level = home.level;
    const started = await tapControl("Saga/Node0/Node", "landscape home road",
      (p) => p.state === "Play" && p.level === level && p.snakes.length > 0, 20000);
    if (started) {
      await sleep(600);
      await shot("7d-landscape-level.png");
      boardShown("7d-landscape-level.png");
      const result = await tapSnakesOut(3 * started.snakes.length + 3);
      if (check(result.state === "LevelClear", `landscape: tapping the snakes cleared level ${level} (${result.taps} taps; state ${result.state})`)) {
        await winScreen(result.since);
        await settled("HomeBtn");
        await shot("7e-landscape-win.png");
        await tapControl("HomeBtn", "landscape win home", (p) => p.state === "Home" && p.level === level + 1);
      }
    }
  }
  await page.setViewport(PHONE);
  const upright = await waitFor("portrait", (p) => p.screen[1] > p.screen[0], 5000);
  check(upright !== null, `upright again (${upright ? upright.screen.join(" x ") : "no change"})`);
}

// A browser without WebGL (started with WebGL and every 3D interface off): the game draws in software at
// the canvas's own pixels, where touches find things, and plays. Then pages that cannot run the game at
// all, one with no canvas context of any kind and one whose module does not load, show a plain message
// instead of an empty page.
async function withoutWebGL() {
  const plain = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-webgl", "--disable-3d-apis", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"],
  });
  const first = page;
  try {
    page = await phonePage(plain.defaultBrowserContext());
    const home = await openPage();
    if (home) {
      check(logged("drawing in software into the page's canvas") && home.pixelRatio > 2.5,
        `without WebGL the game draws in software at the device's pixels (${home.screen.join(" x ")} pixels, ${home.pixelRatio.toFixed(3)} per CSS pixel)`);
      await sleep(800);
      const found = await probe("PlayBtn");
      const play = found.objects.PlayBtn;
      await shot("10-no-webgl-home.png");
      // The play button is green where a touch finds it (drawn at CSS size it sat in the top-left third).
      const png = readPng(path.join(outDir, "10-no-webgl-home.png"));
      const px = Math.round(play.x * PHONE.deviceScaleFactor), py = Math.round(play.y * PHONE.deviceScaleFactor);
      const o = py * png.stride + px * png.channels;
      const [r, g, b] = [png.rows[o], png.rows[o + 1], png.rows[o + 2]];
      check(g > r + 40 && g > b + 20, `the play button is drawn where a touch finds it (${play.x.toFixed(0)}, ${play.y.toFixed(0)}: rgb ${r} ${g} ${b})`);
      const level = await startLevel();
      if (check(level !== null, "without WebGL a tap on the play button started the level")) {
        await sleep(800);
        await shot("10b-no-webgl-level.png");
        boardShown("10b-no-webgl-level.png");
        const result = await tapSnakesOut(3 * level.snakes.length + 3);
        check(result.state === "LevelClear", `without WebGL the level was played out by taps (${result.taps} taps; state ${result.state})`);
      }
    }
    await page.close();

    const failed = async (what, file, prepare) => {
      const context = await plain.createBrowserContext();
      page = await phonePage(context);
      const mark = log.length;
      try {
        await prepare(page);
        await page.goto(url, { waitUntil: "load" }).catch(() => {});
        const shown = await page.waitForFunction(() => {
          const box = document.getElementById("failed");
          return box && !box.hidden && box.innerText;
        }, { timeout: 20000 }).then((h) => h.jsonValue()).catch(() => null);
        const loading = await page.evaluate(() => !!document.getElementById("status"));
        check(shown !== null && /cannot start/.test(shown) && !loading, `${what}: the page says so (${shown ? JSON.stringify(shown) : "nothing shown"})`);
        await shot(file);
        return shown;
      } finally {
        // These pages fail on purpose: their errors are what the message reports, not faults of the test.
        for (let i = mark; i < log.length; i++) if (log[i].startsWith("pageerror:")) log[i] = `(expected: ${what}) ${log[i]}`;
        await page.close();
        await context.close();
      }
    };
    const noContext = await failed("no canvas context", "10c-no-canvas-context.png", (p) => p.evaluateOnNewDocument(() => {
      HTMLCanvasElement.prototype.getContext = () => null;
    }));
    check(noContext !== null && /2D/.test(noContext), "the message says the canvas gave no context");
    await failed("module not loading", "10d-module-not-loading.png", async (p) => {
      await p.setRequestInterception(true);
      p.on("request", (r) => (r.url().includes(".wasm") ? r.abort() : r.continue()));
    });
  } finally {
    page = first;
    await plain.close();
  }
}

// The offline copy: once the service worker has the page, the cache holds this build's files under the
// version written in sw.js; with the network off (for the page and for the worker), a file outside the
// copy fails to load, and yet a reload starts the game and the current level is played to its clear.
async function offline() {
  const controlled = await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null,
    { timeout: 30000 }).then(() => true, () => false);
  if (!check(controlled, "the service worker took the page over")) return;
  const version = (await (await fetch(new URL("sw.js", url))).text()).match(/const VERSION = "([0-9a-f]{16})"/);
  const stored = await page.evaluate(async () => {
    const out = {};
    for (const key of await caches.keys()) out[key] = (await (await caches.open(key)).keys()).map((r) => new URL(r.url).pathname.replace(/^.*\//, ""));
    return out;
  });
  const names = Object.keys(stored);
  const files = version && stored[`serpentine-${version[1]}`];
  check(names.length === 1 && files && ["index.html", "serpentine.js", "serpentine.wasm", "serpentine.data"].every((f) => files.includes(f)),
    `the offline copy is one cache of this build (version ${version ? version[1] : "missing in sw.js"}): ${JSON.stringify(stored)}`);
  // The worker fetches for itself: the network goes off for it too.
  const worker = await browser.waitForTarget((t) => t.type() === "service_worker", { timeout: 10000 }).catch(() => null);
  if (!check(worker !== null, "the service worker shows among the browser's targets")) return;
  const workerCdp = await worker.createCDPSession();
  await workerCdp.send("Network.enable");
  const network = async (off) => {
    await page.setOfflineMode(off);
    await workerCdp.send("Network.emulateNetworkConditions", { offline: off, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  };
  await network(true);
  try {
    const outside = await page.evaluate(() => fetch("licenses/THIRD_PARTY.md").then((r) => `HTTP ${r.status}`, () => "failed"));
    check(outside === "failed", `with the network off a file outside the offline copy does not load (${outside})`);
    const since = log.length;
    await page.reload({ waitUntil: "load" });
    const home = await waitForHome(since);
    if (!check(home !== null, "offline, a reload started the game from its offline copy")) return;
    const level = await startLevel();
    if (!check(level !== null, `offline, the play button started level ${home.level}`)) return;
    const result = await tapSnakesOut(3 * level.snakes.length + 3);
    check(result.state === "LevelClear", `offline, tapping the snakes cleared level ${level.level} (${result.taps} taps; state ${result.state})`);
    await winScreen(result.since);
    await shot("12-offline-win.png");
    const home2 = await tapControl("HomeBtn", "offline win home", (p) => p.state === "Home");
    check(home2 !== null && home2.level === level.level + 1, `offline, the next level is current (${home2 ? home2.level : "?"})`);
  } finally {
    await network(false);
  }
}

// A notched phone (safe-area insets as DevTools sets them): the canvas, and so the game's screen, keeps
// inside the insets; without them it fills the page again.
async function safeArea() {
  const cdp = await page.target().createCDPSession();
  const inset = { top: 32, bottom: 24, left: 0, right: 0 };
  const canvasBox = () => page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { top: r.top, height: r.height, width: r.width };
  });
  const fits = (box, top, height) => Math.abs(box.top - top) < 0.5 && Math.abs(box.height - height) < 0.5 && Math.abs(box.width - PHONE.width) < 0.5;
  const screenFor = (height) => (p) => Math.abs(p.screen[1] - height * PHONE.deviceScaleFactor) <= 2;
  await cdp.send("Emulation.setSafeAreaInsetsOverride", { insets: inset });
  const inner = PHONE.height - inset.top - inset.bottom;
  const box = await canvasBox();
  const game = await waitFor("insets", screenFor(inner), 5000);
  check(fits(box, inset.top, inner) && game !== null,
    `with a notch's insets (top ${inset.top}, bottom ${inset.bottom}) the canvas keeps inside them (top ${box.top}, height ${box.height} of ${PHONE.height}; game screen ${game ? game.screen.join(" x ") : "unchanged"})`);
  await shot("13-safe-area.png");
  await cdp.send("Emulation.setSafeAreaInsetsOverride", { insets: {} });
  const full = await waitFor("no insets", screenFor(PHONE.height), 5000);
  check(fits(await canvasBox(), 0, PHONE.height) && full !== null, "without insets the canvas fills the page again");
  await cdp.detach();
}

// --screens: the home screen, level 1, its pause popup and its win screen at three phone sizes, each in a
// fresh profile, into OUTDIR/screens/ (to be looked at; the checks are the flow's own).
const SCREENS = [
  { width: 412, height: 915, deviceScaleFactor: 2.625 },
  { width: 915, height: 412, deviceScaleFactor: 2.625 },
  { width: 360, height: 640, deviceScaleFactor: 3 },
];
async function screens() {
  const first = page;
  for (const size of SCREENS) {
    const name = `${size.width}x${size.height}`;
    const context = await browser.createBrowserContext();
    page = await phonePage(context);
    try {
      await page.setViewport({ ...PHONE, ...size });
      const snap = (what) => shot(`screens/${name}-${what}.png`);
      if (!(await openPage())) continue;
      await settled("PlayBtn");
      await snap("1-home");
      const level = await startLevel();
      if (!check(level !== null, `${name}: the play button started level 1`)) continue;
      await settled("PauseBtn");
      await snap("2-level");
      if (await tapControl("PauseBtn", `${name} pause`, (p) => p.state === "Pause")) {
        await settled("PauseButtonGroup/Resume");
        await snap("3-pause");
        await tapControl("PauseButtonGroup/Resume", `${name} resume`, (p) => p.state === "Play");
      }
      const result = await tapSnakesOut(3 * level.snakes.length + 3);
      if (check(result.state === "LevelClear", `${name}: the snakes' taps cleared level 1 (state ${result.state})`)) {
        await winScreen(result.since);
        await settled("HomeBtn");
        await snap("4-win");
      }
    } finally {
      await page.close();
      await context.close();
      page = first;
    }
  }
}

// A first visit from the European Economic Area (the page option ads-region=eea) in a fresh browser
// profile: the consent form comes up; the answer is saved and a reload does not ask again.
async function consentKept() {
  const context = await browser.createBrowserContext();
  const first = page;
  page = await phonePage(context);
  try {
    const since = log.length;
    const address = url + (url.includes("?") ? "&" : "?") + "ads-region=eea";
    await page.goto(address, { waitUntil: "load" });
    const form = await waitFor("consent form", (p) => p.objects && p.objects.Consent, 30000, "Consent");
    if (!check(form !== null, "on a first visit from the EEA the consent form came up")) return;
    const button = await settled("Consent");
    if (!check(button !== null, "the consent form came to rest")) return;
    await shot("8-consent.png");
    await tap(button.x, button.y);
    const gone = await waitFor("form closed", (p) => !(p.objects && p.objects.Consent), 10000, "Consent");
    check(gone !== null && (await waitForLog("Consent form handled. CanRequestAds: True", 10000, since)),
      "tapping Consent closed the form and ads may be requested");
    await waitForLog("serpentine: storage synced", 5000, since);
    await sleep(500);
    const reloaded = log.length;
    await page.reload({ waitUntil: "load" });
    const home = await waitForHome(reloaded);
    // The consent module has answered (from the saved choice) by the time the ads start.
    const started = await waitForLog("Initialization complete.", 10000, reloaded);
    const again = await probe("Consent");
    check(home !== null && started && !(again.objects && again.objects.Consent),
      "after a reload the saved answer holds: the ads start without the consent form");
    await shot("9-consent-reload.png");
  } finally {
    await page.close();
    await context.close();
    page = first;
  }
}

// Frame times on the largest board: the level in test mode, then taps on free snakes (about
// six a second) so that the board keeps moving; the page records every engine frame.
// What this browser manages on its own: animation frames per second of a page that only clears a WebGL
// canvas of the same size each frame (the ceiling for any game drawn into that canvas here).
async function browserCeiling(seconds = 3) {
  const blank = await browser.newPage();
  await blank.emulate({ viewport: PHONE, userAgent: "Mobile" });
  await blank.setContent("<meta name=viewport content=\"width=device-width,initial-scale=1\"><canvas id=c style='position:fixed;left:0;top:0;width:100vw;height:100vh'></canvas>");
  const fps = await blank.evaluate((s) => new Promise((done) => {
    const c = document.getElementById("c");
    c.width = Math.round(innerWidth * devicePixelRatio);
    c.height = Math.round(innerHeight * devicePixelRatio);
    const gl = c.getContext("webgl");
    let n = 0;
    const t0 = performance.now();
    const frame = () => {
      gl.clearColor(n % 2, 0, 0, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
      n++;
      if (performance.now() - t0 < s * 1000) requestAnimationFrame(frame);
      else done(n / ((performance.now() - t0) / 1000));
    };
    requestAnimationFrame(frame);
  }), seconds);
  await blank.close();
  return fps;
}

async function measure() {
  const ceiling = await browserCeiling();
  console.log(`browser alone (a WebGL canvas of the same size cleared each frame): ${ceiling.toFixed(1)} frames a second`);
  await openPage();
  await runFirstLevel();
  await runLargestBoard();
}

// Level 1 standing, as a new player first sees it: nothing is tapped, the tutorial hand bobs over the
// board, so the page draws a frame every animation frame. Prints how many it manages a second.
async function runFirstLevel() {
  const board = await startLevel();
  if (!check(board !== null && board.level === 1, "level 1 is on screen")) return null;
  await sleep(1500);
  await page.evaluate(() => { frameTimes.length = 0; });
  const seconds = Number(process.env.MEASURE_SECONDS || 20) / 2;
  const started = Date.now();
  await sleep(seconds * 1000);
  const elapsed = (Date.now() - started) / 1000;
  const times = await page.evaluate(() => frameTimes.slice(1));
  await shot("lv1-tutorial.png");
  const work = times.map((t) => t[1]).sort((a, b) => a - b);
  const q = (a, f) => a[Math.min(a.length - 1, Math.floor(f * a.length))];
  console.log(`lv1 standing with the tutorial hand: ${times.length} frames in ${elapsed.toFixed(1)} s = ${(times.length / elapsed).toFixed(1)} fps; ` +
    `frame work median ${q(work, 0.5).toFixed(2)} ms, 95th ${q(work, 0.95).toFixed(2)} ms`);
  check(times.length >= 2 * seconds, `level 1 draws frames while the hand bobs (${times.length} in ${elapsed.toFixed(1)} s)`);
  return times.length / elapsed;
}

// lv850 with a free snake tapped every MEASURE_TAP_MS for MEASURE_SECONDS: prints the interval between
// frames while the board moves and the frame work, and returns the intervals' median and 95th percentile.
async function runLargestBoard() {
  await page.evaluate(() => serpentinePlayLevel(850));
  const board = await waitFor("lv850", (p) => p.state === "Play" && p.level === 850 && p.snakes.length > 0, 30000);
  if (!check(board !== null, "the largest board (lv850) is on screen")) return null;
  await sleep(1500);
  await shot("lv850.png");
  boardShown("lv850.png");
  await page.evaluate(() => { frameTimes.length = 0; });
  // MEASURE_TRACE=FILE records a browser trace of the run (every process: page, GPU, compositor) to FILE.
  if (process.env.MEASURE_TRACE) {
    await page.tracing.start({ path: process.env.MEASURE_TRACE, categories: ["toplevel", "gpu", "viz", "cc", "benchmark", "blink", "devtools.timeline", "disabled-by-default-devtools.timeline.frame", "v8.execute"] });
  }
  const seconds = Number(process.env.MEASURE_SECONDS || 20);
  const tapEvery = Number(process.env.MEASURE_TAP_MS || 150);
  const until = Date.now() + seconds * 1000;
  let taps = 0;
  while (Date.now() < until) {
    const p = await probe("", true);
    if (p.state !== "Play") break;
    const standing = p.snakes.filter((s) => !s.moving && s.free);
    if (standing.length > 0) {
      const s = standing[taps % standing.length];
      await tap(s.x, s.y);
      taps++;
    }
    await sleep(tapEvery);
  }
  if (process.env.MEASURE_TRACE) await page.tracing.stop();
  await shot("lv850-running.png");
  const probeCost = await page.evaluate(() => { const t = performance.now(); for (let i = 0; i < 5; i++) serpentineProbe("", true); return (performance.now() - t) / 5; });
  console.log(`  one probe with the free snakes worked out: ${probeCost.toFixed(2)} ms on the page's thread`);
  const times = await page.evaluate(() => frameTimes.slice(1));
  // Only intervals after a frame that left something moving: the others include idle time.
  const intervals = times.map((t) => t[0]).filter((t) => t >= 0).sort((a, b) => a - b);
  const work = times.map((t) => t[1]).sort((a, b) => a - b);
  const q = (a, f) => a[Math.min(a.length - 1, Math.floor(f * a.length))];
  const mean = (a) => a.reduce((x, y) => x + y, 0) / Math.max(1, a.length);
  const p = await probe();
  console.log(`lv850: ${times.length} frames in ${seconds} s, ${taps} taps, ${p.snakes.length} snakes left (${p.snakes.filter((s) => s.moving).length} moving)`);
  console.log(`  interval between frames while the board moves (${intervals.length}): median ${q(intervals, 0.5).toFixed(2)} ms, 95th ${q(intervals, 0.95).toFixed(2)} ms, ` +
    `99th ${q(intervals, 0.99).toFixed(2)} ms (mean ${mean(intervals).toFixed(2)} ms = ${(1000 / mean(intervals)).toFixed(1)} fps)`);
  console.log(`  frame work (events, update, physics, draw): median ${q(work, 0.5).toFixed(2)} ms, 95th ${q(work, 0.95).toFixed(2)} ms, ` +
    `max ${work[work.length - 1].toFixed(2)} ms`);
  console.log(`  device scale ${PHONE.deviceScaleFactor}: canvas ${p.pixelRatio ? Math.round(412 * p.pixelRatio) : "?"} x ${p.pixelRatio ? Math.round(915 * p.pixelRatio) : "?"} pixels`);
  check(intervals.length >= 50, `enough frames with the board moving to measure (${intervals.length}; at least 50)`);
  return { median: q(intervals, 0.5), p95: q(intervals, 0.95) };
}

// The phone profile: the page's CPU slowed down through DevTools, times taken from the page's own
// clock (the console lines' time stamps against the navigation's start).
async function phoneProfile() {
  const rate = Number(process.env.PHONE_THROTTLE || 4);
  const cdp = await page.target().createCDPSession();
  const stamps = {};
  cdp.on("Runtime.consoleAPICalled", (e) => {
    const text = e.args.map((a) => a.value).join(" ");
    for (const key of ["First frame shown", "HomeUI shown"]) if (!(key in stamps) && text.includes(key)) stamps[key] = e.timestamp;
  });
  await cdp.send("Runtime.enable");
  await cdp.send("Emulation.setCPUThrottlingRate", { rate });
  console.log(`phone profile: ${PHONE.width} x ${PHONE.height} at device scale ${PHONE.deviceScaleFactor}, CPU slowed ${rate} times`);
  const since = log.length;
  await page.goto(url, { waitUntil: "load" });
  const home = await waitForHome(since, 120000);
  if (!check(home !== null, "the game reached its home screen")) return;
  const origin = await page.evaluate(() => performance.timeOrigin);
  const after = (key) => (key in stamps ? (stamps[key] - origin) / 1000 : NaN);
  const verdict = (ok) => (ok ? "met" : "NOT met");
  const loading = after("First frame shown"), homeAt = after("HomeUI shown");
  console.log(`  navigation to the loading screen drawn: ${loading.toFixed(2)} s (goal <= 1.0 s: ${verdict(loading <= 1.0)})`);
  console.log(`  navigation to the home screen taking taps: ${homeAt.toFixed(2)} s, the loading screen's 1.5 s included (goal <= 2.5 s: ${verdict(homeAt <= 2.5)})`);
  const board = await runLargestBoard();
  if (board) {
    console.log(`  lv850 running: median interval ${board.median.toFixed(2)} ms (goal <= 16.7: ${verdict(board.median <= 16.7)}), ` +
      `95th ${board.p95.toFixed(2)} ms (goal <= 20: ${verdict(board.p95 <= 20)})`);
  }
  // What a phone downloads: every file the page loads, compressed as a server would (gzip -9).
  let raw = 0, packed = 0;
  const parts = [];
  for (const file of ["index.html", "serpentine.js", "serpentine.wasm", "serpentine.data"]) {
    const bytes = Buffer.from(await (await fetch(new URL(file, url))).arrayBuffer());
    const gz = zlib.gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    packed += gz;
    parts.push(`${file} ${(gz / 1e6).toFixed(2)}`);
  }
  console.log(`  download, gzip -9: ${(packed / 1e6).toFixed(2)} MB (${parts.join(" + ")}; ${(raw / 1e6).toFixed(1)} MB uncompressed; goal <= 2.2 MB: ${verdict(packed / 1e6 <= 2.2)})`);
}

try {
  if (mode === "--measure") await measure();
  else if (mode === "--phone") await phoneProfile();
  else if (mode === "--screens") await screens();
  else {
    await play();
    await withoutWebGL();
  }
} catch (e) {
  check(false, `the test ran to its end (${e.message})`);
  if (process.env.WEB_TEST_VERBOSE) console.log(e.stack);
} finally {
  const errors = log.filter((l) => l.startsWith("pageerror:") || /\[(error|critical)\]/.test(l));
  check(errors.length === 0, `no page errors and no error lines in the game's log${errors.length ? ": " + errors.slice(0, 3).join(" | ") : ""}`);
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(failures === 0 ? "web test: passed" : `web test: ${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
