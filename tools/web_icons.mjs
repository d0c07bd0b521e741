// Draws the browser build's app icons from the game's own logo (Resources/UI/logo.svg, the snake of the
// loading screen) on the night background of the board: a square filled to its edges, the logo inside
// the middle 84 %, so a launcher that cuts the icon to a circle or a rounded square (a "maskable" icon)
// keeps all of it. Rendered by Debian's Chromium through puppeteer-core (tools/install-deps.sh --web).
//
//   node tools/web_icons.mjs OUTDIR      writes OUTDIR/icon-192.png and OUTDIR/icon-512.png
import { createRequire } from "module";
import fs from "fs";
import os from "os";
import path from "path";
import { fileURLToPath } from "url";

const outDir = process.argv[2];
if (!outDir) {
  console.error("usage: web_icons.mjs OUTDIR");
  process.exit(2);
}
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(path.join(process.env.PUPPETEER_DIR || path.join(root, "build-web/node"), "node_modules") + "/");
const puppeteer = require("puppeteer-core");

const logo = fs.readFileSync(path.join(root, "Resources/UI/logo.svg")).toString("base64");
const page = `<!doctype html><html><body style="margin:0">
<div style="width:100vw;height:100vh;display:flex;align-items:center;justify-content:center;
  background:linear-gradient(#2A3150,#1E2438)">
  <img src="data:image/svg+xml;base64,${logo}" style="width:84%">
</div></body></html>`;

fs.mkdirSync(outDir, { recursive: true });
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "serpentine-icons-"));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  userDataDir: profile,
  args: [...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : []), "--disable-background-networking",
    "--disable-component-update", "--no-first-run"],
});
try {
  const tab = await browser.newPage();
  for (const size of [192, 512]) {
    await tab.setViewport({ width: size, height: size, deviceScaleFactor: 1 });
    await tab.setContent(page, { waitUntil: "load" });
    const file = path.join(outDir, `icon-${size}.png`);
    await tab.screenshot({ path: file });
    console.log(`web_icons: ${file}`);
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
