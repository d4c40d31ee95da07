import { TriangleDownIcon, TriangleUpIcon } from './icons';

export function stepDown(count: number, min: number, max: number, by: number): number {
  return count <= min ? max : count - by;
}

export function stepUp(count: number, min: number, max: number, by: number): number {
  return count >= max ? min : count + by;
}

const stepButton =
  'accent-hover flex size-10 shrink-0 items-center justify-center font-bold text-white transition-all duration-200 focus-ring-inset';

export function StepCounter({
  count,
  setCount,
  min = 1,
  max,
  by = 1,
  label,
}: {
  count: number;
  setCount: (value: number) => void;
  min?: number;
  max: number;
  by?: number;
  label?: string;
}) {
  return (
    <div
      role="group"
      aria-label={label}
      className="flex h-10 w-28 shrink-0 items-center overflow-hidden rounded-xl border border-font/10 transition-all duration-200 hover:border-font/50 active:brightness-110"
    >
      <button
        type="button"
        aria-label={label ? `Decrease ${label}` : 'Decrease'}
        className={stepButton}
        onClick={() => setCount(stepDown(count, min, max, by))}
      >
        <TriangleDownIcon className="size-4" />
      </button>
      <span aria-live="polite" className="w-16 text-center font-bold">
        {count}
      </span>
      <button
        type="button"
        aria-label={label ? `Increase ${label}` : 'Increase'}
        className={stepButton}
        onClick={() => setCount(stepUp(count, min, max, by))}
      >
        <TriangleUpIcon className="size-4" />
      </button>
    </div>
  );
}
