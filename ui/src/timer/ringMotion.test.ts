import { easeTimeFor, ringDevicePx, ringTransition, STEP_DEVICE_PX } from './ringMotion';

/** The stops of a `linear()` transition: [value, from %, to %]. */
function stops(transition: string): number[][] {
  const inner = /linear\((.*)\)/.exec(transition)![1];
  return inner.split(', ').map((stop) => stop.split(' ').map((part) => parseFloat(part)));
}

describe('ring motion', () => {
  it('inverts CSS "ease" at its ends and at a known point', () => {
    expect(easeTimeFor(0)).toBeCloseTo(0, 6);
    expect(easeTimeFor(1)).toBeCloseTo(1, 6);
    // cubic-bezier(0.25, 0.1, 0.25, 1) is at 0.4094 a quarter of the way in.
    expect(easeTimeFor(0.4094)).toBeCloseTo(0.25, 3);
  });

  it.each([
    ['a sweep of many pixels (a reset)', 500],
    ['a move worth a frame at each of its 30 frames', 30 * STEP_DEVICE_PX],
    ['no move at all', 0],
  ])('keeps the plain eased transition for %s', (_case, px) => {
    expect(ringTransition(px)).toBe('stroke-dashoffset 0.5s ease 0s');
  });

  it('draws a sub-pixel move of a 25-minute pomodoro once, when the eased sweep is halfway', () => {
    // One second of 25 minutes on a 128 px ring.
    const move = ringDevicePx(128, 15, 1) / 1500;
    expect(move).toBeLessThan(STEP_DEVICE_PX);
    const half = easeTimeFor(0.5) * 100;
    expect(stops(ringTransition(move))).toEqual([
      [0, 0, +half.toFixed(2)],
      [1, +half.toFixed(2), 100],
    ]);
  });

  it('follows the eased curve in steps no finer than the visible step, backwards too', () => {
    for (const px of [1.1, -1.1, 3]) {
      const n = Math.ceil(Math.abs(px) / STEP_DEVICE_PX);
      const parsed = stops(ringTransition(px));
      expect(parsed).toHaveLength(n + 1);
      parsed.forEach(([value, from, to], k) => {
        expect(value).toBeCloseTo(k / n, 4);
        // Each level holds from the moment the curve passes the midpoint below it to the next.
        expect(from).toBeCloseTo(k === 0 ? 0 : easeTimeFor((k - 0.5) / n) * 100, 2);
        expect(to).toBeCloseTo(k === n ? 100 : easeTimeFor((k + 0.5) / n) * 100, 2);
      });
    }
  });

  it('measures the arc in device pixels', () => {
    expect(ringDevicePx(128, 15, 1)).toBeCloseTo(2 * Math.PI * 42.5 * 1.28, 6);
    expect(ringDevicePx(128, 15, 2)).toBeCloseTo(2 * ringDevicePx(128, 15, 1), 6);
  });
});
