// Checks a decoded loop file against the layout the player relies on: the
// stretch covering both guards must repeat exactly one loop length later.
// Prints the correlation at that lag and, for scale, the best one 8 samples off.
//
//   node seam-check.mjs <decoded.f32> <channels> <loopSamples> <guard>
import { readFileSync } from 'node:fs';

const [path, ch, n, guard] = process.argv.slice(2).map((v, i) => (i === 0 ? v : Number(v)));
const raw = readFileSync(path);
const d = new Float32Array(raw.buffer, raw.byteOffset, raw.byteLength / 4);
const PRIMING = 1024; // ffmpeg's aac encoder: 1024 samples ahead, no padding after whole frames

function correlation(from, len, lag) {
  let ab = 0, aa = 0, bb = 0;
  for (let i = from; i < from + len; i++) {
    for (let c = 0; c < ch; c++) {
      const a = d[i * ch + c], b = d[(i + lag) * ch + c];
      ab += a * b; aa += a * a; bb += b * b;
    }
  }
  return ab / Math.sqrt(aa * bb);
}

const from = PRIMING + 64, len = 2 * guard - 128;
const exact = correlation(from, len, n);
const off = Math.max(correlation(from, len, n - 8), correlation(from, len, n + 8));
console.log(exact.toFixed(4), off.toFixed(4));
// Lossy coding keeps the two stretches from being equal sample for sample (the
// player crossfades that difference away); a wrong lag drops far lower.
process.exit(exact > 0.8 && exact > off ? 0 : 1);
