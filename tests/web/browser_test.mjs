// The browser build in headless Chromium on a touch phone's screen: the
// shipped first-level script through the query string, real taps through
// the menus into a level, a drag that turns the view while a second finger
// holds FIRE, progress kept across a reload, a fight that is drawn, the
// "copied" notice of a share, and the about page with the notices.
//
//   node tests/web/browser_test.mjs BUILD_DIR [--shots DIR] [--measure]
//
// Exits 0 when every check passed; prints one line a check.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const argv = process.argv.slice(2);
const buildDir = path.resolve(argv[0] || 'build-web');
const shotsDir = argv.includes('--shots') ? path.resolve(argv[argv.indexOf('--shots') + 1]) : null;
const measure = argv.includes('--measure');
const phone = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };

// ---- a static server for the build, plus the test's own scripts ----
const extraFiles = new Map();
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.script': 'text/plain', '.txt': 'text/plain' };
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://x');
  let rel = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
  if (extraFiles.has(rel)) {
    res.writeHead(200, { 'Content-Type': 'text/plain' });
    res.end(extraFiles.get(rel));
    return;
  }
  const file = path.join(buildDir, rel);
  if (!file.startsWith(buildDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;

// ---- Chromium ----
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fl-chromium-'));
const flags = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
  '--disable-quic', '--disable-default-apps', '--mute-audio', '--autoplay-policy=no-user-gesture-required',
  `--user-data-dir=${profile}`];
// The sandbox needs an unprivileged user; only root goes without it.
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args: flags,
  ignoreDefaultArgs: ['--headless'], protocolTimeout: 600000,
});

let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
  if (!ok) failures++;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A fresh page has storage of its own: a player on a first launch.
async function openPage(query, { fresh = false } = {}) {
  const page = fresh ? await (await browser.createBrowserContext()).newPage() : await browser.newPage();
  await page.emulate({ viewport: phone, userAgent: await browser.userAgent() });
  const lines = [];
  page.on('console', (m) => {
    lines.push(m.text());
    if (process.env.FL_WEB_VERBOSE) console.log('  console: ' + m.text());
  });
  page.on('pageerror', (e) => lines.push('pageerror: ' + e.message));
  page.flLines = lines;
  page.flStart = Date.now();
  await page.goto(base + 'index.html' + query, { waitUntil: 'load' });
  return page;
}
async function waitFor(page, what, fn, ms) {
  const until = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > until) {
      await shot(page, 'timed-out').catch(() => {});
      throw new Error(`timed out waiting for ${what}; console:\n  ` + page.flLines.slice(-15).join('\n  '));
    }
    await sleep(100);
  }
}
const line = (page, re) => page.flLines.find((l) => re.test(l));
const scene = (page) => page.evaluate(() => (window.Module && Module.calledRun) ? UTF8ToString(Module._fl_probe_scene()) : '');
const text = (page, name) => page.evaluate((n) => {
  const sp = stackSave(); const s = stackAlloc(n.length * 4 + 1); stringToUTF8(n, s, n.length * 4 + 1);
  const t = UTF8ToString(Module._fl_probe_text(s)); stackRestore(sp); return t;
}, name);
// Where a finger presses a control, in CSS pixels of the page; null when it cannot be pressed.
const control = (page, name) => page.evaluate((n) => {
  if (!window.Module || !Module.calledRun) return null;
  const sp = stackSave(); const s = stackAlloc(n.length * 4 + 1); stringToUTF8(n, s, n.length * 4 + 1);
  const xy = stackAlloc(8);
  const found = Module._fl_probe_control(s, xy);
  const x = HEAPF32[xy >> 2], y = HEAPF32[(xy >> 2) + 1];
  stackRestore(sp);
  if (!found) return null;
  const c = Module.canvas, r = c.getBoundingClientRect();
  return { x: r.left + x * r.width / c.width, y: r.top + y * r.height / c.height };
}, name);
async function tap(page, name, ms = 30000) {
  const p = await waitFor(page, `a control ${name} to press`, () => control(page, name), ms);
  await page.touchscreen.tap(p.x, p.y);
  return p;
}
async function shot(page, name) {
  if (!shotsDir) return null;
  fs.mkdirSync(shotsDir, { recursive: true });
  const file = path.join(shotsDir, name + '.png');
  await page.screenshot({ path: file });
  return file;
}

try {
  const only = process.env.FL_WEB_ONLY ? Number(process.env.FL_WEB_ONLY) : 0;
  // 1. The shipped script through the query string prints ok in the console;
  // it clears the first level on a first launch, and what that earned is read
  // back after a reload of the same page. One level cleared in real time
  // serves both checks.
  if (!only || only === 1) {
    const page = await openPage('?script=scripts/fresh_player_clears_first_level.script&seed=3', { fresh: true });
    const end = await waitFor(page, 'the script to end', () => line(page, /^(ok|FAIL)/), 900000);
    check(end === 'ok', 'the first-level script passed in the query string prints ok (it clears a level in the first page load)', end);
    // Give the page its second to hand the store to IndexedDB.
    await sleep(1500);
    // A clear pays 1000; a fresh player has nothing.
    extraFiles.set('test/check.script', [
      'until-scene MainMenu 20', 'expect-pref IsClearedLevelNumber0 1', 'expect-pref IsUnlockedLevelNumber1 1',
      'expect-pref LaunchCounter 2', 'print-prefs', ''].join('\n'));
    page.flLines.length = 0;
    await page.goto(base + 'index.html?script=test/check.script', { waitUntil: 'load' });
    const again = await waitFor(page, 'the reloaded page\'s check', () => line(page, /^(ok|FAIL)/), 120000);
    const cash = line(page, /^Cash\tint\t/);
    check(again === 'ok' && !!cash && Number(cash.split('\t')[2]) >= 1000,
      'the cash and progress of the cleared level are read back after a reload',
      `${cash ? cash.replace(/\t/g, ' ') : 'no cash'}; ${again}`);
    await page.close();
  }

  // 2. Real taps: PLAY, a level, START, GOT IT; a drag turns the view while
  // a second finger holds FIRE; the ammunition falls.
  if (!only || only === 2) {
    // A first launch of its own: the level's briefing and its GOT IT come
    // only once, and the script above has already seen them.
    const page = await openPage('?seed=3', { fresh: true });
    await waitFor(page, 'the main menu', async () => (await scene(page)) === 'MainMenu', 60000);
    const firstFrameMs = Date.now() - page.flStart;
    if (measure) console.log(`measure: navigation to the main menu's first frame ${firstFrameMs} ms`);
    await sleep(500);
    await shot(page, 'main-menu');
    await tap(page, 'PlayBtn');
    await waitFor(page, 'the level selection', async () => (await scene(page)) === 'LevelSelection', 30000);
    check(true, 'a tapped PLAY reaches the level selection');
    await sleep(500);
    await shot(page, 'level-selection');
    await tap(page, 'LevelBtn0');
    await tap(page, 'StartBtn');
    await waitFor(page, 'level 1', async () => (await scene(page)) === 'Level01', 60000);
    // A test ad may come first; a finger closes it, then presses GOT IT.
    await waitFor(page, 'GOT IT', async () => {
      for (const name of ['CloseAdBtn', 'PositiveBtn']) {
        const p = await control(page, name);
        if (!p) continue;
        if (name === 'PositiveBtn' && (await text(page, 'PositiveBtnTxt')) !== 'GOT IT') continue;
        await page.touchscreen.tap(p.x, p.y);
        await sleep(300);
        return name === 'PositiveBtn';
      }
      return false;
    }, 90000);
    await sleep(1000);
    const before = await text(page, 'AmmoTxt');
    const fire = await waitFor(page, 'the fire button', () => control(page, 'FireBtn'), 10000);
    const client = await page.createCDPSession();
    const touch = (type, points) => client.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    const firePt = { x: fire.x, y: fire.y, id: 1 };
    const look0 = { x: phone.width * 0.45, y: phone.height * 0.45, id: 2 };
    await touch('touchStart', [firePt]);
    await touch('touchStart', [firePt, look0]);
    for (let i = 1; i <= 20; i++) {
      await touch('touchMove', [firePt, { ...look0, x: look0.x + i * 6 }]);
      await sleep(50);
    }
    await shot(page, 'fight');
    const during = await text(page, 'AmmoTxt');
    await touch('touchEnd', [firePt]);
    await touch('touchEnd', []);
    // All the rounds, loaded and carried: on a slow machine the finger may
    // hold FIRE through a whole magazine and its reload before the count is read.
    const rounds = (t) => t.split('/').reduce((sum, n) => sum + parseInt(n, 10), 0);
    check(before !== '' && during !== '' && rounds(during) < rounds(before),
      'a drag turns the view while a second finger holds FIRE, and the ammunition falls', `${before} -> ${during}`);
    const png = await page.screenshot({ encoding: 'binary' });
    check(png.length > 20000, 'a screenshot of the fight is not blank', `${png.length} bytes`);
    await page.close();
  }

  // 3. Where the browser has no Web Share, SHARE copies the text and the
  // page says "copied"; PRIVACY POLICY opens the shipped about page with the
  // maker's policy and the third-party notices on it.
  if (!only || only === 3) {
    const context = await browser.createBrowserContext();
    await context.overridePermissions(base.replace(/\/$/, ''), ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    const page = await context.newPage();
    await page.evaluateOnNewDocument(() => { delete Navigator.prototype.share; });
    await page.emulate({ viewport: phone, userAgent: await browser.userAgent() });
    page.flLines = [];
    page.on('console', (m) => page.flLines.push(m.text()));
    await page.goto(base + 'index.html?seed=3', { waitUntil: 'load' });
    await waitFor(page, 'the main menu', async () => (await scene(page)) === 'MainMenu', 60000);
    await tap(page, 'ShareBtn');
    const notice = await waitFor(page, 'the copied notice', () => page.evaluate(() => {
      const n = document.getElementById('copied');
      return n && !n.hidden && n.getBoundingClientRect().height > 0 ? n.textContent : '';
    }), 10000).catch((e) => e.message);
    await shot(page, 'share-copied');
    const copied = await page.evaluate(() => navigator.clipboard.readText()).catch((e) => 'unreadable: ' + e.message);
    check(notice === 'copied' && /^I'm playing this game:\nhttps:\/\//.test(copied),
      'without Web Share, SHARE copies the text and the page shows "copied"', `${notice}; ${JSON.stringify(copied)}`);

    const opened = new Promise((resolve) => context.on('targetcreated', (t) => resolve(t)));
    await tap(page, 'PrivacyPolicyBtn');
    const target = await Promise.race([opened, sleep(15000).then(() => null)]);
    let about = '';
    if (target) {
      const tab = await target.page();
      await tab.setViewport({ width: phone.width, height: phone.height });
      await waitFor(tab, 'the notices on the about page', () => tab.evaluate(() =>
        /FreeType Project/.test(document.getElementById('notices')?.textContent || '')), 15000).catch(() => {});
      about = await tab.evaluate(() => JSON.stringify({
        path: location.pathname, policy: document.getElementById('policy-link').href,
        policyShown: !document.getElementById('policy').hidden,
        sdl: /SDL2 2\.26/.test(document.getElementById('notices').textContent),
        freetype: /FreeType Project/.test(document.getElementById('notices').textContent),
      }));
      await shot(tab, 'about');
      await tab.close();
    }
    const a = about ? JSON.parse(about) : {};
    check(a.path === '/about.html' && a.policyShown && /^https:\/\//.test(a.policy) && a.sdl && a.freetype,
      'PRIVACY POLICY opens the about page with the maker\'s policy and the third-party notices', about || 'no tab opened');
    await page.close();
    await context.close();
  }

  // Benchmarks, not checks: the bot plays level index 3 (the fourth) on the
  // phone's screen with the pixel density capped at 1 and at 2.
  if (measure) {
    for (const dpr of [1, 2]) {
      const page = await openPage(`?level=3&autoplay=1&timing=1&seed=3&dpr=${dpr}&frames=2400`);
      await waitFor(page, 'level index 3', async () => (await scene(page)) === 'Level04', 120000);
      // The app's own timing counts the game's work in a frame; the browser
      // draws after it, so the time between animation frames is what a
      // player sees. 20 s of the fight, the loading behind it.
      const gaps = await page.evaluate(() => new Promise((done) => {
        const out = [];
        let last = 0;
        const start = performance.now();
        const step = (t) => {
          if (last && t - start > 3000) out.push(t - last);
          last = t;
          if (t - start < 23000) requestAnimationFrame(step); else done(out);
        };
        requestAnimationFrame(step);
      }));
      gaps.sort((a, b) => a - b);
      const pct = (q) => gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))].toFixed(1);
      const t = await waitFor(page, 'the timing line', () => line(page, /^timing: [0-9]+ frames/), 1800000);
      console.log(`measure: browser, pixel density cap ${dpr}: ${gaps.length} animation frames, ` +
        `interval p50 ${pct(0.5)} ms p99 ${pct(0.99)} ms`);
      const size = await page.evaluate(() => `${Module.canvas.width}x${Module.canvas.height}`);
      console.log(`measure: browser, pixel density cap ${dpr}, canvas ${size}: ${t}`);
      const by = line(page, /^timing: drawn by/);
      if (by) console.log('measure: ' + by);
      await page.close();
    }
  }
} catch (e) {
  check(false, 'the browser test ran to its end', e.message);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
