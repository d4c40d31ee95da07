/** Whether the desktop asks for less motion (GTK's animations turned off). */
export function prefersReducedMotion(): boolean {
  // jsdom, in the tests, has no matchMedia.
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
}
