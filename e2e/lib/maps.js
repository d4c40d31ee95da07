// What the app's processes have mapped, read from /proc/<pid>/maps: which GL libraries each of
// the host and its WebKit helpers loaded.
import { readFileSync } from 'node:fs';
import { childrenOf } from './harness.js';

/** Mesa's software rasteriser and the LLVM it compiles with: ~50 MiB a process. */
export const SOFTWARE_GL = /libLLVM|swrast_dri|libgallium/;

/** The distinct paths of the files that process `pid` maps. */
function mappedFiles(pid) {
  const files = new Set();
  for (const line of readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n')) {
    const file = line.split(/\s+/)[5];
    if (file?.startsWith('/')) files.add(file);
  }
  return [...files];
}

/** The paths of the files matching `pattern` that process `pid` maps. */
export const mappedPaths = (pid, pattern) => mappedFiles(pid).filter((file) => pattern.test(file));

/** `pid` and every process under it, as [{ pid, name, libraries }] (mapped file names). */
export function mappedLibraries(pid) {
  const out = [];
  const stack = [pid];
  while (stack.length) {
    const p = stack.pop();
    stack.push(...childrenOf(p));
    try {
      const name = readFileSync(`/proc/${p}/comm`, 'utf8').trim();
      const libraries = new Set(mappedFiles(p).map((file) => file.slice(file.lastIndexOf('/') + 1)));
      out.push({ pid: p, name, libraries: [...libraries] });
    } catch {
      // A helper that ended between the listing and the read has nothing mapped.
    }
  }
  return out;
}

/** The processes of `pid`'s tree that map any library matching `pattern`, with those libraries. */
export function mapping(pid, pattern) {
  return mappedLibraries(pid)
    .map(({ name, libraries }) => ({ name, libraries: libraries.filter((l) => pattern.test(l)) }))
    .filter(({ libraries }) => libraries.length > 0);
}
