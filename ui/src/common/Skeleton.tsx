/** Pulsing placeholders where `count` items will stand once loaded; `itemClassName` sizes each. */
export function Skeleton({
  label,
  count,
  className,
  itemClassName,
}: {
  label: string;
  count: number;
  className: string;
  itemClassName: string;
}) {
  return (
    <div role="status" aria-label={label} className={className}>
      {Array.from({ length: count }, (_, i) => (
        <div key={i} className={`${itemClassName} animate-pulse rounded-xl bg-dark100/60`} />
      ))}
    </div>
  );
}
