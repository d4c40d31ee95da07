// The page's type settings leave Node's out; tests reach its environment through this one door.
const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;
const original = env.TZ;

/** Runs the rest of the test in `zone`: Node rereads TZ whenever it is assigned. */
export function setTimeZone(zone: string): void {
  env.TZ = zone;
}

export function restoreTimeZone(): void {
  if (original === undefined) delete env.TZ;
  else env.TZ = original;
}
