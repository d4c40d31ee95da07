// Where the start-up memory of a page goes: per process of the app's tree (host, web process,
// network process, the sandbox's bubblewrap and D-Bus proxy), and within each by kind of mapping,
// for the app against a floor, started as a person starts them. Usage:
//   node bench/startup/where.mjs BUILD_DIR [rounds] [exe...]   (default: kelvra_floor_bare kelvra)
// An exe written as kelvra@nobus is started in a session without a bus (WebKit's sandbox off).
// Prints the median over the rounds of each figure; PSS and footprint as in bench/startup/run.mjs.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { sleep } from '../../e2e/lib/harness.js';
import { median, processTree } from '../page/common.mjs';
import { footprintMiB, treeFootprintMiB } from '../lib/footprint.mjs';
import { FIRST_CONTENT, startPlain, xwatchAt } from '../lib/plainStart.mjs';

const build = path.resolve(process.argv[2] ?? 'build-bench');
const rounds = Number(process.argv[3] ?? 3);
const exes = process.argv.length > 4 ? process.argv.slice(4) : ['kelvra_floor_bare', 'kelvra'];
const xwatch = xwatchAt(build);

// Kinds of mapping: what WebKit's and JavaScriptCore's own heaps, the libraries and the page's
// files each take. Anonymous memory is JavaScriptCore's and libpas's heaps, malloc's arenas and
// the stacks; the web process's JS heap and compiled code live there.
function kindOf(name, perms) {
  // JavaScriptCore writes the code it compiles into executable anonymous memory.
  if (name === '') return perms.includes('x') ? 'anonymous, executable (JIT)' : 'anonymous';
  if (name === '[heap]') return 'malloc heap';
  if (name.startsWith('[stack')) return 'stacks';
  if (name.startsWith('[')) return name;
  if (/memfd:|\/dev\/shm|SYSV/.test(name)) return 'shared memory';
  if (/\.(ttf|otf|woff2?|pcf)(\.gz)?$/.test(name)) return 'fonts';
  if (/fontconfig|\.cache-/.test(name)) return 'fontconfig caches';
  if (/libjavascriptcoregtk/.test(name)) return 'libjavascriptcoregtk';
  if (/libwebkit(2)?gtk/.test(name)) return 'libwebkit2gtk';
  if (/\.so/.test(name)) return 'other libraries';
  if (/kelvra/.test(name)) return 'the executable';
  return 'other files';
}

/** { kind: PSS KiB } of one process, from its smaps. */
function pssByKind(pid) {
  const out = {};
  let kind = null;
  try {
    for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
      const head = /^[0-9a-f]+-[0-9a-f]+ (\S+) \S+ \S+ \S+\s*(.*)$/.exec(line);
      if (head) kind = kindOf(head[2].trim(), head[1]);
      else if (kind && line.startsWith('Pss:')) out[kind] = (out[kind] ?? 0) + parseInt(line.slice(4), 10);
    }
  } catch {
    // ended between the listing and the read
  }
  return out;
}

function roleOf(pid, root) {
  if (pid === root) return 'host';
  let name = '';
  try {
    name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return null;
  }
  if (name.startsWith('WebKitWebProces')) return 'web process';
  if (name.startsWith('WebKitNetworkPr')) return 'network process';
  return name; // bwrap, xdg-dbus-proxy, ...
}

async function sample(target) {
  const [exe, session] = target.split('@');
  const app = await startPlain({ binary: path.join(build, exe), sessionBus: session !== 'nobus' });
  try {
    await xwatch.firstPixel(app.pid, FIRST_CONTENT);
    await sleep(3000);
    const perRole = {};
    for (const p of processTree(app.pid)) {
      const role = roleOf(p, app.pid);
      if (!role) continue;
      const kinds = pssByKind(p);
      const into = (perRole[role] ??= { kinds: {}, pids: [] });
      into.pids.push(p);
      for (const [k, v] of Object.entries(kinds)) into.kinds[k] = (into.kinds[k] ?? 0) + v;
    }
    // Each role's own footprint, the distinct pages its processes map (shared ones counted in
    // every role that maps them): unlike PSS it does not move with other WebKit programs.
    for (const into of Object.values(perRole)) into.footprint = footprintMiB(into.pids) ?? 0;
    return { perRole, footprint: treeFootprintMiB(app.pid) };
  } finally {
    await app.stop();
  }
}

const results = new Map(exes.map((exe) => [exe, []]));
for (let round = 0; round < rounds; round++) for (const exe of exes) results.get(exe).push(await sample(exe));

const mib = (kib) => (kib / 1024).toFixed(1).padStart(7);
const roles = [...new Set(exes.flatMap((exe) => results.get(exe).flatMap((r) => Object.keys(r.perRole))))];
console.log(`where the memory goes: ${rounds} rounds, PSS MiB (median); columns: ${exes.join(', ')}, last minus first`);
for (const exe of exes)
  console.log(`  footprint of ${exe}: ${median(results.get(exe).map((r) => r.footprint ?? 0)).toFixed(1)} MiB`);
for (const role of roles) {
  const kinds = [
    ...new Set(exes.flatMap((exe) => results.get(exe).flatMap((r) => Object.keys(r.perRole[role]?.kinds ?? {})))),
  ];
  const value = (exe, kind) =>
    median(
      results
        .get(exe)
        .map((r) =>
          kind === null
            ? Object.values(r.perRole[role]?.kinds ?? {}).reduce((a, b) => a + b, 0)
            : (r.perRole[role]?.kinds[kind] ?? 0),
        ),
    );
  const line = (label, kind) => {
    const values = exes.map((exe) => value(exe, kind));
    return `    ${label.padEnd(24)}${values.map(mib).join('')}${mib(values.at(-1) - values[0])}`;
  };
  const count = exes.map((exe) => median(results.get(exe).map((r) => r.perRole[role]?.pids.length ?? 0))).join('/');
  const own = exes.map((exe) => median(results.get(exe).map((r) => r.perRole[role]?.footprint ?? 0)));
  console.log(`  ${role} (processes: ${count})`);
  console.log(
    `    ${'own footprint'.padEnd(24)}${own.map((v) => mib(v * 1024)).join('')}${mib((own.at(-1) - own[0]) * 1024)}`,
  );
  console.log(line('PSS', null));
  for (const kind of kinds.sort()) {
    if (exes.every((exe) => value(exe, kind) < 256)) continue;
    console.log(line(kind, kind));
  }
}
