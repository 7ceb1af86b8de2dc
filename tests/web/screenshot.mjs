// Screenshots of the page, for the comparison with the virtual console's
// pixels (web_oracle pixels): where the grid is, and a PNG cut to it.
import { execFileSync } from 'node:child_process';

// A PNG screenshot cut to the rectangle `box`, as a binary PPM (its alpha,
// if any, left out): netpbm's pngtopnm and pamcut (Debian netpbm).
export function PpmOf(png, box) {
  const run = (program, args, input) => execFileSync(program, ['-quiet', ...args], { input, maxBuffer: 1 << 28 });
  const cut = ['-left', box.x, '-top', box.y, '-width', box.width, '-height', box.height].map(String);
  return run('pamcut', cut, run('pngtopnm', [], png));
}

// Where the grid is drawn on the page, in whole pixels.
export const gridBox = (page) => page.evaluate(() => {
  const r = document.getElementById('first').getBoundingClientRect();
  return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) };
});
