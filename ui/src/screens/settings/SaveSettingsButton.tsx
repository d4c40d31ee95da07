import { useEffect, useRef, useState } from 'react';
import type { Settings } from '../../state/settings';
import { settingsStore } from '../../state/settingsStore';

const PHASE_MS = 2000;

function SpinnerIcon() {
  return (
    <svg className="size-5 animate-spin" viewBox="0 0 24 24" fill="none" aria-hidden="true">
      <circle cx="12" cy="12" r="9" stroke="currentColor" strokeOpacity="0.25" strokeWidth="3" />
      <path d="M21 12a9 9 0 0 0-9-9" stroke="currentColor" strokeWidth="3" strokeLinecap="round" />
    </svg>
  );
}

function CheckIcon() {
  return (
    <svg className="size-4" viewBox="0 0 24 24" fill="none" aria-hidden="true">
      <path d="M5 12.5l4.5 4.5L19 7" stroke="currentColor" strokeWidth="3" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

export function SaveSettingsButton({ newSettings }: { newSettings: Settings }) {
  const update = settingsStore((s) => s.update);
  const [busy, setBusy] = useState(false);
  const [saved, setSaved] = useState(false);
  // The disabled attribute only takes effect once React has drawn it; the ref
  // also stops a second click that lands before that from storing again.
  const busyRef = useRef(false);
  const timers = useRef(new Set<number>());

  useEffect(() => {
    const pending = timers.current;
    return () => {
      pending.forEach((id) => window.clearTimeout(id));
      pending.clear();
    };
  }, []);

  const after = (ms: number, step: () => void) => {
    const id = window.setTimeout(() => {
      timers.current.delete(id);
      step();
    }, ms);
    timers.current.add(id);
  };

  const save = () => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    update(newSettings);
    // Each cycle keeps its own second step: a click during "Saved " starts a
    // new cycle, and the old cycle's reset then lands inside the new busy phase,
    // where the spinner hides it.
    after(PHASE_MS, () => {
      busyRef.current = false;
      setBusy(false);
      setSaved(true);
      after(PHASE_MS, () => setSaved(false));
    });
  };

  return (
    <button type="button" className="btn-primary" disabled={busy} onClick={save}>
      {busy ? (
        <>
          <SpinnerIcon />
          <span className="sr-only">Saving</span>
        </>
      ) : saved ? (
        <>
          {'Saved '}
          <CheckIcon />
        </>
      ) : (
        'Save'
      )}
    </button>
  );
}
