// Which tasks have been deleted while the page runs, for work that outlives a task's card: a
// pomodoro bound to a task at Start must not credit it, nor bring it back, once it is gone.
// Stamps count deletions, so "deleted since" needs no clock and no list of every id.

let count = 0;
let everyTaskAt = 0;
const deletedAt = new Map<string, number>();

/** A mark to compare later deletions against. */
export function deletionStamp(): number {
  return count;
}

/** Whether the task `id` has been deleted, alone or with every task, after `stamp` was taken. */
export function deletedSince(id: string, stamp: number): boolean {
  return everyTaskAt > stamp || (deletedAt.get(id) ?? 0) > stamp;
}

export function recordTaskDeleted(id: string): void {
  deletedAt.set(id, ++count);
}

export function recordEveryTaskDeleted(): void {
  everyTaskAt = ++count;
  // Every earlier deletion is covered by this one.
  deletedAt.clear();
}
