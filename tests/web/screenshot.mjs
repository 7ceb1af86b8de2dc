// Screenshots of the page, for the comparison with the virtual console's
// pixels (web_oracle pixels): where the grid is, and a PNG cut to it.
import { inflateSync } from 'node:zlib';

// PNG as chromium writes it (8 bits a channel, RGB or RGBA, not interlaced)
// to rows of RGB, cut to the rectangle `box`, as a binary PPM.
export function PpmOf(png, box) {
  const width = png.readUInt32BE(16), channels = png[25] === 6 ? 4 : 3;
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    if (type === 'IDAT') chunks.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const data = inflateSync(Buffer.concat(chunks)), stride = width * channels;
  const rows = [];
  let previous = Buffer.alloc(stride);
  for (let y = 0; y * (stride + 1) < data.length; ++y) {
    const filter = data[y * (stride + 1)], row = Buffer.from(data.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0, b = previous[i], c = i >= channels ? previous[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      row[i] = (row[i] + predictor) & 0xff;
    }
    rows.push(row);
    previous = row;
  }
  const out = Buffer.alloc(box.width * box.height * 3);
  for (let y = 0; y < box.height; ++y) {
    for (let x = 0; x < box.width; ++x) {
      const from = (box.x + x) * channels, to = (y * box.width + x) * 3;
      rows[box.y + y].copy(out, to, from, from + 3);
    }
  }
  return Buffer.concat([Buffer.from(`P6\n${box.width} ${box.height}\n255\n`), out]);
}

// Where the grid is drawn on the page, in whole pixels.
export const gridBox = (page) => page.evaluate(() => {
  const r = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
  return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) };
});
