// The page around the game: the loading bar, the preference store's folder
// kept in the browser's storage, the query string handed to the game as its
// options, touch and full screen as on a phone, and the browser's answers to
// open-address and share.
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);
  const dataDir = '/data';
  const runDir = '/run';

  // Sharp on high-density screens, with a cap: SwiftShader and small phone
  // GPUs pay for every pixel. ?dpr=N sets the cap.
  const dprCap = Math.max(0.5, Number(params.get('dpr')) || 2);
  const realRatio = Object.getOwnPropertyDescriptor(window, 'devicePixelRatio');
  if (realRatio && realRatio.get && realRatio.configurable) {
    Object.defineProperty(window, 'devicePixelRatio', {
      configurable: true,
      get() { return Math.min(realRatio.get.call(window), dprCap); },
    });
  }

  function notice(el, text, ms) {
    el.textContent = text;
    el.hidden = false;
    if (ms) {
      clearTimeout(el.flTimer);
      el.flTimer = setTimeout(() => { el.hidden = true; }, ms);
    }
  }

  // ---- the preference store in IndexedDB ----
  // The store writes into dataDir; every change is copied to IndexedDB
  // within a second, and at once when the page is hidden or left.
  let persistent = false, syncing = false, again = false, lastStamp = '';
  function stamp() {
    try {
      return FS.readdir(dataDir).filter((n) => n !== '.' && n !== '..').map((n) => {
        const st = FS.stat(dataDir + '/' + n);
        return n + ':' + st.size + ':' + st.mtime.getTime();
      }).join('|');
    } catch (e) { return ''; }
  }
  function sync() {
    if (!persistent) return;
    if (syncing) { again = true; return; }
    syncing = true;
    lastStamp = stamp();
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) {
        console.warn('forwardline: storage: cannot save progress: ' + err);
        notice($('store-notice'), 'Progress cannot be saved in this browser right now.', 6000);
      }
      if (again) { again = false; sync(); }
    });
  }
  setInterval(() => { if (persistent && !syncing && stamp() !== lastStamp) sync(); }, 250);
  addEventListener('pagehide', sync);
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') sync(); });

  function mountStore() {
    FS.mkdir(dataDir);
    FS.mkdir(runDir);
    let idb = null;
    try { idb = window.indexedDB || null; } catch (e) { idb = null; }
    if (!idb || params.get('storage') === 'off') {
      storeRefused('storage is off');
      return;
    }
    try {
      FS.mount(IDBFS, {}, dataDir);
    } catch (e) {
      storeRefused(e);
      return;
    }
    Module.addRunDependency('store');
    FS.syncfs(true, (err) => {
      if (err) {
        // Private mode or storage refused: the game plays, nothing is kept.
        try { FS.unmount(dataDir); } catch (e) { /* already plain */ }
        storeRefused(err);
      } else {
        persistent = true;
        lastStamp = stamp();
      }
      Module.removeRunDependency('store');
    });
  }
  function storeRefused(why) {
    console.warn('forwardline: storage: the browser keeps nothing (' + why + '); progress lasts until the page closes');
    notice($('store-notice'), 'This browser is not keeping progress: it lasts until the page closes.', 8000);
  }

  // ---- the game's options from the query string ----
  const args = ['--data-dir', dataDir];
  for (const name of ['seed', 'level', 'frames']) {
    const v = params.get(name);
    if (v !== null && /^[0-9]+$/.test(v)) args.push('--' + name, v);
  }
  for (const name of ['autoplay', 'timing']) {
    const v = params.get(name);
    if (v !== null && v !== '0' && v !== 'false') args.push('--' + name);
  }
  function fetchScript() {
    const script = params.get('script');
    if (!script) return;
    // Only from this page's own site: the address is read relative to the page.
    const url = new URL(script, location.href);
    if (url.origin !== location.origin) {
      console.log('FAIL 0: expected a script from this page\'s own site, found ' + url.origin);
      return;
    }
    Module.addRunDependency('script');
    fetch(url).then((r) => {
      if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
      return r.text();
    }).then((text) => {
      FS.writeFile(runDir + '/query.script', text);
      args.push('--script', runDir + '/query.script');
    }, (err) => {
      // The game says FAIL 0 itself for a script it cannot read.
      args.push('--script', runDir + '/missing.script');
      console.warn('forwardline: cannot fetch ' + url + ': ' + err);
    }).finally(() => Module.removeRunDependency('script'));
  }

  // ---- phone conventions ----
  // The first tap asks for full screen and a landscape lock (browsers
  // allow both only from a user's gesture); neither is required to play.
  addEventListener('pointerdown', function first() {
    removeEventListener('pointerdown', first, true);
    if (params.get('fullscreen') === '0') return;
    const el = document.documentElement;
    if (!document.fullscreenElement && el.requestFullscreen) {
      el.requestFullscreen({ navigationUI: 'hide' }).then(() => {
        if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
      }).catch(() => {});
    }
  }, true);
  // The back gesture (and the back button) is the game's back key: the page
  // keeps one history entry of its own to take it.
  history.pushState({ forwardline: true }, '');
  addEventListener('popstate', () => {
    if (Module.calledRun && Module._fl_press_back) Module._fl_press_back();
    history.pushState({ forwardline: true }, '');
  });
  for (const type of ['gesturestart', 'dblclick']) document.addEventListener(type, (e) => e.preventDefault());
  document.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });

  // ---- the Module emscripten's forwardline.js reads ----
  window.Module = {
    canvas: $('canvas'),
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus: (text) => {
      const m = /\(([0-9]+)\/([0-9]+)\)/.exec(text);
      if (m) $('fill').style.width = (100 * Number(m[1]) / Math.max(1, Number(m[2]))).toFixed(1) + '%';
      if (text) $('status').textContent = text.replace(/\s*\(.*\)$/, '') || 'Loading…';
    },
    preRun: [mountStore, fetchScript],
    onRuntimeInitialized: () => {
      $('loading').hidden = true;
      Module.callMain(args);
    },
    // With noopener the browser does not say whether the tab opened.
    flOpenAddress: (url) => { window.open(url, '_blank', 'noopener'); return true; },
    flShare: (text) => {
      if (navigator.share) {
        navigator.share({ text }).catch(() => copy(text));
      } else {
        copy(text);
      }
    },
    flExit: (status) => {
      console.log('forwardline: exit ' + status);
      sync();
    },
  };
  function copy(text) {
    const refused = () => notice($('copied'), 'This browser does not allow copying here.', 3000);
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).then(() => notice($('copied'), 'copied', 2000), refused);
    } else {
      refused();
    }
  }
  addEventListener('error', (e) => {
    $('status').textContent = 'The game could not start: ' + (e.message || e);
  });
})();
