// Footprint: the distinct physical pages that a process tree maps, read from /proc/<pid>/pagemap
// (page frame numbers are shown to root only). A page shared by the host and its web process, or
// with another program, counts once: this is what the tree would take on a machine with nothing
// else running, and unlike PSS it does not move when another WebKit program starts elsewhere.
import { closeSync, openSync, readFileSync, readSync } from 'node:fs';
import { processTree } from '../page/common.mjs';

const PAGE = 4096;
const PRESENT = 1n << 63n;
const FRAME = (1n << 55n) - 1n;
const CHUNK = 1 << 16; // pages read at a time

function addResidentFrames(fd, start, end, frames) {
  const buffer = Buffer.alloc(CHUNK * 8);
  for (let page = start / PAGE; page < end / PAGE; page += CHUNK) {
    const count = Math.min(CHUNK, end / PAGE - page);
    const got = readSync(fd, buffer, 0, count * 8, page * 8);
    for (let i = 0; i < got / 8; i++) {
      const entry = buffer.readBigUInt64LE(i * 8);
      if (entry & PRESENT) frames.add(Number(entry & FRAME));
    }
  }
}

/** MiB of distinct resident pages mapped by `pid` and every process under it; null when not root. */
export const treeFootprintMiB = (pid) => footprintMiB(processTree(pid));

/** MiB of distinct resident pages mapped by the processes `pids`; null when not root. */
export function footprintMiB(pids) {
  const frames = new Set();
  for (const p of pids) {
    let smaps;
    let fd;
    try {
      smaps = readFileSync(`/proc/${p}/smaps`, 'utf8');
      fd = openSync(`/proc/${p}/pagemap`, 'r');
    } catch {
      continue; // ended between the listing and the read
    }
    try {
      let range = null;
      for (const line of smaps.split('\n')) {
        const head = /^([0-9a-f]+)-([0-9a-f]+) /.exec(line);
        if (head) {
          // [vsyscall] lies above what a double holds exactly, and holds no page of the tree's own.
          range = head[1].length <= 12 ? [parseInt(head[1], 16), parseInt(head[2], 16)] : null;
        } else if (range && line.startsWith('Rss:')) {
          // Reservations never touched (JavaScriptCore keeps gigabytes of them) are skipped unread.
          if (parseInt(line.slice(4), 10) > 0) addResidentFrames(fd, range[0], range[1], frames);
          range = null;
        }
      }
    } finally {
      closeSync(fd);
    }
  }
  // Without root every frame number reads as 0.
  if (frames.size <= 1) return null;
  return (frames.size * PAGE) / (1024 * 1024);
}
