// After the web engine's process died under the page, the host loads the page again with this
// query parameter; the page tells the user once and takes the mark out of its address, so that
// neither a later reload nor a shared history entry repeats the notice.

export const RECOVERED_PARAMETER = 'recovered';

let recovered = false;

/** Reads the mark from the address and removes it; call once, before the router reads the address. */
export function takeRecoveryMark(location: Location = window.location, history: History = window.history): void {
  const params = new URLSearchParams(location.search);
  recovered = params.has(RECOVERED_PARAMETER);
  if (!recovered) return;
  params.delete(RECOVERED_PARAMETER);
  const query = params.toString();
  history.replaceState(history.state, '', `${location.pathname}${query ? `?${query}` : ''}${location.hash}`);
}

/** Whether this start of the page followed a crash the host recovered from. */
export function startedAfterRecovery(): boolean {
  return recovered;
}
