// The page's side of the browser terminal (src/console/browser_terminal.cpp),
// put in front of zel.js. It holds the page's terminal emulator and the keys
// typed, and passes bytes between them and the reader: what to draw, what a
// key means and when the reader ends are all the reader's.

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

// A wasm that fails to load or start is named on the page
// (index.html's zelPage), with what the server answered for it. (No `?.`
// in this file: emscripten's JavaScript optimizer does not read it.)
Module.onAbort = () => {
  const starting = document.getElementById('first');  // the reader has not drawn yet
  if (starting && typeof wasmBinaryFile === 'string' && window.zelPage) {
    zelPage.failed(new URL(wasmBinaryFile, document.baseURI));
  }
};

Module.zel = (() => {
  let term = null;
  const typed = [];        // Uint8Arrays of keys not read yet, oldest first
  let wake = null;         // ends the read that waits for keys
  let writing = 0;         // frames handed to the emulator and not yet parsed
  let waiting = false;     // a read waits without time limit
  const encoder = new TextEncoder();
  const $ = (id) => document.getElementById(id);

  // The reader has taken everything and waits for a key: what tests and the
  // benchmark wait for (Module.zelSettled, when given, hears of it).
  const settled = () => waiting && writing === 0 && typed.length === 0;
  const tell = () => {
    if (!settled()) return;
    if (firstScreen) firstScreenDrawn();
    if (Module.zelSettled) Module.zelSettled();
  };

  // The page shows the first title screen until the reader has drawn its
  // own: it goes in the animation frame that draws the terminal's (the
  // emulator draws in a frame asked for before this one).
  let firstScreen = true;
  function firstScreenDrawn() {
    firstScreen = false;
    requestAnimationFrame(() => {
      if ($('first')) $('first').remove();
      $('loading').hidden = true;
    });
  }

  function type(bytes) {
    typed.push(bytes);
    if (wake) wake();
  }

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

  // The reader's words for screen readers (BrowserTerminal::Say): each
  // message as it was said, until the reader waits for a key; then they go
  // to the live region together, in place of what it said before.
  let unheard = [];
  const utf8 = new TextDecoder();
  const words = {
    say(how) {  // 0: in place of everything unheard, 1: of the last message, 2: after it
      if (how === 0) unheard = []; else if (how === 1) unheard.pop();
      unheard.push('');
    },
    sayText(bytes) { unheard[unheard.length - 1] += utf8.decode(bytes); },
    hear() {
      $('words').textContent = unheard.join('\n');
      unheard = [];
    },
  };

  // Ctrl+C (Cmd+C) with text selected in the grid copies it and is no key
  // of the reader's; without a selection it is the reader's Ctrl-Break.
  // The selection goes once: the next Ctrl+C breaks again.
  function copyKey(e) {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.key.toLowerCase() !== 'c' || !term.hasSelection()) return true;
    if (e.type === 'keydown') {
      const text = term.getSelection();
      if (navigator.clipboard) {
        e.preventDefault();
        navigator.clipboard.writeText(text).catch(() => {});
        term.clearSelection();
      } else {
        // Without the clipboard's interface (a page not served securely) the
        // browser's own copy runs, and the emulator hands it the selection.
        setTimeout(() => term.clearSelection(), 0);
      }
    }
    return false;
  }

  // A first guess at the font that fits, from the font's proportions, so
  // that the emulator seldom has to measure its cells again.
  function guessFontSize(fontFamily, columns, rows) {
    const room = $('screen').getBoundingClientRect();
    const canvas = document.createElement('canvas').getContext('2d');
    canvas.font = `100px ${fontFamily}`;
    const m = canvas.measureText('W');
    const width = m.width / 100, height = (m.fontBoundingBoxAscent + m.fontBoundingBoxDescent) / 100;
    return Math.max(4, Math.floor(Math.min(room.width / (columns * width), room.height / (rows * height)) * 2) / 2);
  }

  // The largest font at which the whole grid fits the room the page leaves
  // for it; the emulator measures its cells in whole device pixels.
  function fit() {
    const screen = term.element.querySelector('.xterm-screen');
    const room = $('screen').getBoundingClientRect();
    const fits = () => screen.offsetWidth <= room.width && screen.offsetHeight <= room.height;
    let size = Math.max(4, Math.floor(term.options.fontSize *
        Math.min(room.width / screen.offsetWidth, room.height / screen.offsetHeight) * 2) / 2);
    term.options.fontSize = size;
    while (!fits() && size > 4) term.options.fontSize = size -= 0.5;
  }

  // The terminal, opened in the page. The WebGL renderer draws the block
  // glyphs as exact rectangles, so they join. It is loaded once the
  // terminal is open, where it starts at once and so throws here where it
  // cannot start (no WebGL2: a browser without a GPU or software GL; loaded
  // before, it would throw from within the emulator's event, past any
  // catch). Then the emulator's own DOM renderer stays, which draws the
  // blocks from the font, with seams between them as a terminal with that
  // font shows them.
  function openTerminal(options) {
    const opened = new Terminal(options);
    opened.open($('screen'));
    const webgl = new WebglAddon.WebglAddon();
    try {
      opened.loadAddon(webgl);
      webgl.onContextLoss(() => webgl.dispose());
    } catch (e) {
      webgl.dispose();
      console.info(`zel: no WebGL2 here (${e.message}): the terminal draws its block glyphs from the font`);
    }
    return opened;
  }

  // The WebGL renderer sizes its canvas by the device pixels the browser
  // reports for it (ResizeObserver's device-pixel-content-box), and draws at
  // devicePixelRatio's scale. Under a browser's device emulation (DevTools'
  // device mode, a test's deviceScaleFactor) the two disagree: the report
  // is in the real screen's pixels, and the canvas showed a magnified part of
  // the grid. Where they disagree, the renderer does not get that report and
  // sizes its canvas by devicePixelRatio, as in a browser without it.
  function keepDevicePixelsTrue() {
    const Native = window.ResizeObserver;
    window.ResizeObserver = class extends Native {
      constructor(callback) {
        super((entries, observer) => callback(entries.map((e) => {
          const device = e.devicePixelContentBoxSize && e.devicePixelContentBoxSize[0];
          const css = e.contentBoxSize && e.contentBoxSize[0];
          if (!device || !css || Math.abs(device.inlineSize - css.inlineSize * devicePixelRatio) <= 2) return e;
          return { target: e.target, contentRect: e.contentRect, contentBoxSize: e.contentBoxSize,
                   borderBoxSize: e.borderBoxSize };
        }), observer));
      }
    };
  }

  return {
    open(palette, columns, rows) {
      keepDevicePixelsTrue();
      const hex = (rgb) => '#' + rgb.toString(16).padStart(6, '0');
      const names = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];
      const theme = { background: hex(palette[0]), foreground: hex(palette[7]), cursor: hex(palette[7]),
                      cursorAccent: hex(palette[0]) };
      names.forEach((name, i) => {
        theme[name] = hex(palette[i]);
        theme['bright' + name[0].toUpperCase() + name.slice(1)] = hex(palette[8 + i]);
      });
      const fontFamily = '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace';
      // No screen-reader mode of the emulator's own: a screen reader hears the
      // reader's words in the live region (words above), not the rows.
      const options = {
        cols: columns, rows, theme, scrollback: 0, customGlyphs: true,
        fontFamily, fontSize: guessFontSize(fontFamily, columns, rows),
        cursorStyle: 'underline', cursorInactiveStyle: 'underline', cursorBlink: true,
        allowTransparency: false, drawBoldTextInBrightColors: false,
      };
      term = openTerminal(options);
      term.attachCustomKeyEventHandler(copyKey);
      // A mouse selection is also put in the emulator's input field (the
      // system's selection, on Linux), where a screen reader would read it as
      // typed: it goes with the selection.
      term.onSelectionChange(() => { if (!term.hasSelection()) term.textarea.value = ''; });
      term.onData((data) => type(encoder.encode(data)));
      term.onBinary((data) => type(Uint8Array.from(data, (c) => c.charCodeAt(0))));
      // Whatever changes the room (the window, the keys' row, the line that
      // says the reader has ended) fits the grid again.
      new ResizeObserver(fit).observe($('screen'));
      $('again').addEventListener('click', () => { type(encoder.encode('\r')); term.focus(); });
      document.addEventListener('click', () => term.focus());
      term.focus();
      // The keys pressed before the reader ran come first, and any key
      // pressed outside the terminal goes to it too.
      if (window.zelPage) zelPage.start((bytes) => type(encoder.encode(bytes)), () => term.focus());
    },
    // An on-screen key: a tap sends its bytes as the keyboard would, and
    // leaves the keyboard's focus in the terminal.
    addKey(label, bytes) {
      const key = document.createElement('button');
      key.type = 'button';
      key.textContent = label;
      key.addEventListener('pointerdown', (e) => e.preventDefault());
      key.addEventListener('click', () => { type(encoder.encode(bytes)); term.focus(); });
      $('keys').append(key);
    },
    write(bytes) {
      ++writing;
      term.write(bytes, () => { --writing; tell(); });
    },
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
    ended(status, ended) {
      $('ended').hidden = !ended;
      $('screen').dataset.status = ended ? status : '';
      term.focus();
    },
    say: words.say,
    sayText: words.sayText,
    hear: words.hear,
    settled,
    term: () => term,
  };
})();
