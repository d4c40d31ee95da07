import { useState } from 'react';
import { startedAfterRecovery } from './recoveryMark';

export const RECOVERY_TEXT =
  'Kelvra stopped unexpectedly and was started again. Your settings and chosen task are kept.';

/** A short notice after the host loaded the page again; it stays until dismissed. */
export function RecoveryNotice() {
  const [shown, setShown] = useState(startedAfterRecovery);
  if (!shown) return null;
  return (
    <div
      role="status"
      className="absolute inset-x-0 top-12 z-20 mx-auto flex w-fit max-w-[90%] items-center gap-3 rounded-md bg-dark100 px-4 py-2 text-sm text-font shadow-md shadow-black/30"
    >
      <p>{RECOVERY_TEXT}</p>
      <button
        type="button"
        onClick={() => setShown(false)}
        className="rounded-sm px-2 py-0.5 text-xs font-medium text-main100 hover:text-main300 focus-ring"
      >
        Dismiss
      </button>
    </div>
  );
}
