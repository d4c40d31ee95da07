// The ring's arc moves to its new length over half a second with CSS's "ease" curve. At a
// pomodoro's usual lengths that move is a fraction of a pixel each second, yet a plain transition
// repaints the ring (and, composited, the whole window) on every one of its ~30 frames although
// nothing visible changes between them. Here the same curve is followed in steps no finer than
// the eye can see, so a small move is drawn once or a few times, at the moments the eased sweep
// would cross each step, and a large one (a reset, a short phase) is animated frame by frame.

export const RING_TRANSITION_SECONDS = 0.5;
/** The smallest move worth a frame of its own, in device pixels. */
export const STEP_DEVICE_PX = 0.25;
/** Frames of a transition at 60 Hz: with as many steps as this, the plain curve is as cheap. */
const FRAMES = RING_TRANSITION_SECONDS * 60;

/** CSS "ease": cubic-bezier(0.25, 0.1, 0.25, 1). */
const EASE = { x1: 0.25, y1: 0.1, x2: 0.25, y2: 1 };

function bezier(s: number, p1: number, p2: number): number {
  const r = 1 - s;
  return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
}

/** The time (0…1) at which "ease" reaches the output `value` (0…1). */
export function easeTimeFor(value: number): number {
  // y(s) rises monotonically on [0, 1] for this curve; bisection is exact enough in 40 rounds.
  let lo = 0;
  let hi = 1;
  for (let i = 0; i < 40; i++) {
    const mid = (lo + hi) / 2;
    if (bezier(mid, EASE.y1, EASE.y2) < value) lo = mid;
    else hi = mid;
  }
  return bezier((lo + hi) / 2, EASE.x1, EASE.x2);
}

const percent = (t: number) => `${(t * 100).toFixed(2)}%`;

/**
 * The CSS `transition` of the arc for a move of `moveDevicePx` device pixels along the ring: the
 * "ease" sweep itself when it is large, otherwise the same sweep in steps of at least
 * STEP_DEVICE_PX, each taken when the eased curve passes its midpoint.
 */
export function ringTransition(moveDevicePx: number): string {
  const steps = Math.ceil(Math.abs(moveDevicePx) / STEP_DEVICE_PX);
  const head = `stroke-dashoffset ${RING_TRANSITION_SECONDS}s`;
  if (steps === 0 || steps >= FRAMES) return `${head} ease 0s`;
  const stops: string[] = [];
  let from = 0;
  for (let k = 1; k <= steps; k++) {
    const at = easeTimeFor((k - 0.5) / steps);
    stops.push(`${((k - 1) / steps).toFixed(4)} ${percent(from)} ${percent(at)}`);
    from = at;
  }
  stops.push(`1 ${percent(from)} 100%`);
  return `${head} linear(${stops.join(', ')}) 0s`;
}

/** Length of the ring's arc path in device pixels, for a ring drawn `widthCssPx` wide. */
export function ringDevicePx(widthCssPx: number, strokeWidth: number, devicePixelRatio: number): number {
  // The path is a circle of radius 50 - stroke / 2 in a 100-unit square view box.
  return 2 * Math.PI * (50 - strokeWidth / 2) * (widthCssPx / 100) * devicePixelRatio;
}
