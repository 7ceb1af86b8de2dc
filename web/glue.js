// The page's side of the browser terminal (src/terminal/browser_terminal.cpp),
// put in front of zel.js. It draws the console's cells into the page's grid
// (index.html's #first, the first title screen until then), holds the keys
// typed, and passes them to the reader: what to draw, what a key means and
// when the reader ends are all the reader's.

// The page's other scripts run after zel.js, which starts loading zel.wasm
// first: the reader starts once they have all run (DOMContentLoaded comes
// after the last deferred script).
let pageScriptsRun = false;
document.addEventListener('DOMContentLoaded', () => { pageScriptsRun = true; });
Module.preRun = [() => {
  if (pageScriptsRun) return;
  addRunDependency('page');
  document.addEventListener('DOMContentLoaded', () => removeRunDependency('page'));
}];

// The reader's code as the page compiled it while it was shown (index.html's
// zelPage.wasm), instantiated here; where it has not (no streaming
// compile), emscripten fetches and compiles it itself.
if (window.zelPage && zelPage.wasm) {
  Module.instantiateWasm = (imports, done) => {
    zelPage.wasm.then((module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)))
      .catch((e) => {
        zelPage.failed(new URL(wasmBinaryFile, document.baseURI));
        console.warn(`zel: the reader could not start: ${e.message}`);
      });
    return {};
  };
}

// The reader's first wait for a key unwinds main (Asyncify), and the
// runtime takes main's return for the program's exit, which it ends with a
// throw caught at once: a millisecond or more, in the task that has to end
// before the first frame that can take a key. While the reader is asleep
// in a wait, that exit is none, and the start just returns; any other
// exit still throws.
Module.quit = (status, toThrow) => {
  if (typeof Asyncify === 'object' && Asyncify.currData) return;
  throw toThrow;
};

// A wasm that fails to load or start is named on the page
// (index.html's zelPage), with what the server answered for it. (No `?.`
// in this file: emscripten's JavaScript optimizer does not read it.)
let readerRuns = false;
Module.onAbort = () => {
  if (!readerRuns && typeof wasmBinaryFile === 'string' && window.zelPage) {
    zelPage.failed(new URL(wasmBinaryFile, document.baseURI));
  }
};

Module.zel = (() => {
  const typed = [];        // Uint8Arrays of keys not read yet, oldest first
  let wake = null;         // ends the read that waits for keys
  let waiting = false;     // a read waits without time limit
  let editing = false;     // the reader reads a line (a page break)
  const encoder = new TextEncoder();
  const $ = (id) => document.getElementById(id);

  // The reader has taken everything and waits for a key, with its frame in
  // the grid: what tests and the benchmark wait for (Module.zelSettled,
  // when given, hears of it).
  const settled = () => waiting && typed.length === 0;
  const tell = () => {
    if (settled() && Module.zelSettled) Module.zelSettled();
  };

  function type(bytes) {
    typed.push(bytes);
    if (wake) wake();
  }
  const typeText = (text) => type(encoder.encode(text));

  // Moves up to `size` typed bytes into the reader's buffer.
  function take(buffer, size) {
    let n = 0;
    while (typed.length && n < size) {
      const first = typed[0];
      const part = Math.min(first.length, size - n);
      HEAPU8.set(first.subarray(0, part), buffer + n);
      n += part;
      if (part === first.length) typed.shift(); else typed[0] = first.subarray(part);
    }
    return n;
  }

  // The grid: one element a cell, in the classes of the first screen's runs
  // (index.html, tools/zel_picture --page), so that the page's style draws
  // them alike. Blocks and shades are drawn by the style and have no text.
  const kDrawn = new Set([0x2580, 0x2584, 0x2588, 0x258c, 0x2590, 0x2591, 0x2592, 0x2593]);
  let unicode = [];        // code page 437 to Unicode, from the reader
  let columns = 80, rows = 25;
  let grid = null, cells = [], cursor = null;
  let shown = null;        // the cells the grid shows, two bytes each
  const isBlank = (glyph) => glyph === 32 || glyph === 0 || glyph === 255;
  const textOf = (glyph) => (isBlank(glyph) || kDrawn.has(unicode[glyph].codePointAt(0)) ? '' : unicode[glyph]);

  function makeGrid() {
    grid = $('first');
    cells = [];
    const made = document.createDocumentFragment();
    for (let i = 0; i < columns * rows; ++i) {
      const cell = document.createElement('i');
      cells.push(cell);
      made.append(cell);
    }
    cursor = document.createElement('b');
    made.append(cursor);
    grid.replaceChildren(made);
  }

  // The reader's first frame, when no key came before it, is the first
  // screen the page already shows (index.html's, written from the same
  // title screen and held to it by the tests): it is kept as it is, and the grid of cells made once the
  // page is idle after showing it, or at the next frame if that comes first.
  let firstFrame = true;
  function draw(screen, cursorX, cursorY) {
    if (firstFrame && !keyCame) {  // (keys typed ahead: the first frame has answered them)
      firstFrame = false;
      shown = Uint8Array.from(screen);
      const built = Uint8Array.from(screen), at = [cursorX, cursorY];
      const make = () => { if (!grid) { shown = null; draw(built, at[0], at[1]); } };
      // (After the frame that shows it, so that the frame comes first.)
      const idle = () => (window.requestIdleCallback ? requestIdleCallback(make, { timeout: 1000 }) : setTimeout(make, 200));
      requestAnimationFrame(() => setTimeout(idle, 0));
      return;
    }
    if (!grid) {
      makeGrid();
      shown = null;
    }
    for (let i = 0; i < columns * rows; ++i) {
      const glyph = screen[2 * i], attribute = screen[2 * i + 1];
      if (shown && shown[2 * i] === glyph && shown[2 * i + 1] === attribute) continue;
      const fg = attribute & 15, bg = (attribute >> 4) & 7;
      const code = unicode[glyph].codePointAt(0);
      cells[i].className = isBlank(glyph) ? `b${bg}`
        : `f${fg} b${bg}` + (kDrawn.has(code) ? ` g${code.toString(16)}` : '');
      cells[i].textContent = textOf(glyph);
    }
    shown = Uint8Array.from(screen);
    const x = Math.min(Math.max(cursorX, 1), columns), y = Math.min(Math.max(cursorY, 1), rows);
    cursor.className = `f${screen[2 * ((y - 1) * columns + x - 1) + 1] & 15}`;
    cursor.style.cssText = `--x:${x};--y:${y}`;
    marked.forEach((cell) => cell.classList.add('s'));
  }

  // Selection: by mouse (or a screen reader's or the browser's caret), as
  // the browser selects, and by Shift+arrows from the point last clicked
  // (else the cursor). Either is a run of cells from one to another, row
  // by row; its cells are marked, and a copy takes their characters, each
  // row a line, blanks at its end cut (blocks and shades are blanks there).
  let clicked = null;       // the cell last clicked
  let marked = [];
  const cellAt = (node, offset, end) => {
    if (!grid || !grid.contains(node)) return null;
    if (node === grid) return Math.min(end ? offset - 1 : offset, columns * rows - 1);
    const element = node.nodeType === Node.TEXT_NODE ? node.parentElement : node;
    const i = cells.indexOf(element);
    if (i < 0) return null;
    if (node.nodeType !== Node.TEXT_NODE) return i;
    return end && offset === 0 ? i - 1 : !end && offset >= node.length && node.length ? i + 1 : i;
  };
  // The selection as the browser holds it, as a run of cells; null when none.
  function selectedInPage() {
    const selection = getSelection();
    if (!selection.rangeCount || selection.isCollapsed) return null;
    const range = selection.getRangeAt(0);
    const from = cellAt(range.startContainer, range.startOffset, false);
    const to = cellAt(range.endContainer, range.endOffset, true);
    return from === null || to === null || to < from ? null : [from, to];
  }
  // The selection: Shift+arrows' while they make it, else the browser's.
  const selected = () => (caret ? caret.run : selectedInPage());
  function mark() {
    marked.forEach((cell) => cell.classList.remove('s'));
    const run = selected();
    marked = run ? cells.slice(run[0], run[1] + 1) : [];
    marked.forEach((cell) => cell.classList.add('s'));
  }
  function selectedText() {
    const run = selected();
    if (!run || !shown) return null;
    const lines = [];
    for (let y = Math.floor(run[0] / columns); y <= Math.floor(run[1] / columns); ++y) {
      let line = '';
      for (let i = Math.max(run[0], y * columns); i <= Math.min(run[1], y * columns + columns - 1); ++i) {
        line += textOf(shown[2 * i]) || ' ';
      }
      lines.push(line.trimEnd());
    }
    return lines.join('\n');
  }
  // Shift+arrows: the selection's far end a cell left or right, a row up or
  // down. `caret`: where it began and where it now ends, before a cell each
  // (0-2000); it goes on while the selection is the one it made.
  let caret = null;
  const cursorCell = () => (Number(cursor.style.getPropertyValue('--y')) - 1) * columns +
                           Number(cursor.style.getPropertyValue('--x')) - 1;
  function extend(key) {
    if (!grid) return;  // (the first screen's runs, for a moment after the start)
    if (!caret) {
      const from = clicked !== null ? clicked : cursorCell();
      caret = { from, to: from, run: null };
    }
    const step = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns }[key];
    caret.to = Math.min(Math.max(caret.to + step, 0), columns * rows);
    const a = Math.min(caret.from, caret.to), b = Math.max(caret.from, caret.to);
    caret.run = b > a ? [a, b - 1] : null;
    // The browser's selection follows, so that its copy (Ctrl+C, the menu's
    // Copy) copies it; it may hold less where the cells have no text.
    const selection = getSelection();
    selection.removeAllRanges();
    if (b > a) {
      const range = document.createRange();
      range.setStartBefore(cells[a]);
      range.setEndAfter(cells[b - 1]);
      selection.addRange(range);
    }
    mark();
  }
  // A click starts anew, where it is.
  const forget = () => { caret = null; };
  // Ctrl+C (Cmd+C) with cells selected by Shift+arrows that hold no text,
  // which the browser would not copy: the copy made here.
  addEventListener('keydown', (e) => {
    if ((e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === 'c' && caret && caret.run &&
        getSelection().isCollapsed) {
      e.preventDefault();
      document.execCommand('copy');
    }
  });
  document.addEventListener('selectionchange', mark);
  document.addEventListener('copy', (e) => {
    const text = selectedText();
    if (text === null) return;
    e.clipboardData.setData('text/plain', text);
    e.preventDefault();
    // The selection goes with the copy: the next Ctrl+C is Ctrl-Break again.
    caret = null;
    setTimeout(() => { getSelection().removeAllRanges(); mark(); }, 0);
  });

  // The reader's words for screen readers (BrowserTerminal::Say): each
  // message as it was said, until the reader waits for a key; then they go
  // to the live region together, in place of what it said before; the
  // region is also the grid's description (what a screen reader says, with
  // the keys, when the grid gets the focus). A live region filled
  // while the page loads is not heard (a screen reader takes the page in
  // first): the title screen on arrival is heard from the focused grid's
  // name and description, and said again in the live region once the page
  // has settled, unless a key has come first.
  let unheard = [];
  let heardOnce = false, keyCame = false;
  const utf8 = new TextDecoder();
  const words = {
    say(how) {  // 0: in place of everything unheard, 1: of the last message, 2: after it
      if (how === 0) unheard = []; else if (how === 1) unheard.pop();
      unheard.push('');
    },
    sayText(bytes) { unheard[unheard.length - 1] += utf8.decode(bytes); },
    hear() {
      const text = unheard.join('\n');
      unheard = [];
      const region = $('words');
      region.textContent = text;
      if (heardOnce) return;
      heardOnce = true;
      // Said again, emptied first so that it is a change.
      const again = () => setTimeout(() => {
        if (keyCame) return;
        region.textContent = '';
        requestAnimationFrame(() => { if (!keyCame) region.textContent = text; });
      }, 1500);
      if (document.readyState === 'complete') again(); else addEventListener('load', again, { once: true });
    },
  };

  // Ctrl+V, Shift+Insert, Cmd+V at a page break: the pasted text up to its
  // first line break goes to the line, as typed; it never turns the page.
  function paste(e) {
    if (!e.clipboardData) return;
    e.preventDefault();
    if (!editing) return;
    const line = e.clipboardData.getData('text/plain').split(/[\r\n]/)[0].replace(/[\x00-\x1f\x7f]/g, '');
    if (line) { keyCame = true; typeText(line); }
  }

  // The service worker that keeps the site for offline reading (sw.js),
  // once the page has loaded; a publisher turns it off in index.html
  // (<meta name="zel-offline" content="off">), which also drops a worker
  // that a visit before installed.
  function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    const setting = document.querySelector('meta[name="zel-offline"]');
    if (setting && setting.content === 'off') {
      navigator.serviceWorker.getRegistrations().then((all) => all.forEach((r) => r.unregister()), () => {});
    } else {
      navigator.serviceWorker.register('sw.js').catch((e) => console.info(`zel: no offline copy (${e.message})`));
    }
  }

  return {
    open(palette, glyphs, width, height) {
      readerRuns = true;
      if (document.readyState === 'complete') keepOffline(); else addEventListener('load', keepOffline, { once: true });
      unicode = [...glyphs];
      columns = width;
      rows = height;
      // The palette, where the first screen's differs (a change styles the
      // whole grid again).
      palette.forEach((rgb, i) => {
        const color = '#' + rgb.toString(16).padStart(6, '0').toUpperCase();
        if ($('first').style.getPropertyValue(`--c${i}`) !== color) $('first').style.setProperty(`--c${i}`, color);
      });
      $('loading').hidden = true;
      $('screen').addEventListener('mousedown', (e) => {
        const i = cellAt(e.target, 0, false);
        if (i !== null) clicked = i;
        forget();
      });
      $('screen').addEventListener('paste', paste);
      // A phone's keyboard: a tap on the grid gives the focus to a field
      // out of sight, which opens it; what it types goes to the reader as
      // typed (its keys that come as keys, Enter, Backspace, by the page's
      // rule), and the field stays empty.
      const field = $('typing');
      let touched = false;  // (the click after a tap, once the tap has focused the grid)
      $('screen').addEventListener('pointerdown', (e) => { touched = e.pointerType === 'touch'; });
      $('screen').addEventListener('click', () => { if (touched) field.focus(); });
      field.addEventListener('beforeinput', (e) => {
        e.preventDefault();
        const bytes = e.inputType === 'insertText' || e.inputType === 'insertCompositionText' ? e.data
          : e.inputType === 'deleteContentBackward' ? '\x7f'
          : e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph' ? '\r' : null;
        if (bytes) { keyCame = true; typeText(bytes); }
      });
      field.addEventListener('paste', paste);
      $('again').addEventListener('click', () => typeText('\r'));
      // The keys pressed before the reader ran come first; from now on the
      // page's keys go to the reader by the page's one rule (zelPage.keyBytes).
      if (window.zelPage) {
        zelPage.start((bytes) => { keyCame = true; typeText(bytes); }, {
          editing: () => editing,
          selected: () => selected() !== null,
          extend,
        });
      }
    },
    // An on-screen key: a tap sends its bytes as the keyboard would, and
    // leaves the focus where it was (a tap does not take it; Enter or Space
    // on the key, its own, keeps it on the key).
    addKey(label, bytes) {
      const key = document.createElement('button');
      key.type = 'button';
      key.textContent = label;
      if (bytes === '\x03') key.className = 'apart';
      key.addEventListener('pointerdown', (e) => e.preventDefault());
      key.addEventListener('click', () => { keyCame = true; typeText(bytes); });
      $('keys').append(key);
    },
    draw,
    async read(buffer, size, timeout) {
      if (!typed.length && timeout !== 0) {
        waiting = timeout < 0;
        tell();
        await new Promise((resolve) => {
          wake = resolve;
          if (timeout > 0) setTimeout(resolve, timeout);
        });
        wake = null;
        waiting = false;
      }
      return take(buffer, size);
    },
    editing(on) { editing = on; },
    ended(status, ended) {
      const line = $('ended');
      // The focus on the button that goes goes to the grid.
      if (!ended && line.contains(document.activeElement)) $('screen').focus();
      line.hidden = !ended;
      $('screen').dataset.status = ended ? status : '';
    },
    say: words.say,
    sayText: words.sayText,
    hear: words.hear,
    settled,
    // What the grid shows, for tests: the cells, two bytes each, and the cursor.
    shown: () => shown,
  };
})();
