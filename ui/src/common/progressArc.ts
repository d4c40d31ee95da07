// The colours of a progress ring (the timer's, each task card's) for react-circular-progressbar's
// buildStyles: the accent at full strength once complete, at half until then, over a dark trail.
// Theme tokens rather than copies of their values, so the rings follow the stylesheet's palette.
export function arcColours(complete: boolean): { pathColor: string; trailColor: string } {
  return {
    pathColor: complete ? 'var(--color-main100)' : 'color-mix(in srgb, var(--color-main100) 50%, transparent)',
    trailColor: '#0006',
  };
}
