import { useEffect, useRef, useState } from 'react';
import { CheckIcon, SpinnerIcon } from '../../common/icons';
import type { Settings } from '../../state/settings';
import { settingsStore } from '../../state/settingsStore';

const PHASE_MS = 2000;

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
          <SpinnerIcon className="size-5 animate-spin" />
          <span className="sr-only">Saving</span>
        </>
      ) : saved ? (
        <>
          {'Saved '}
          <CheckIcon className="size-4" />
        </>
      ) : (
        'Save'
      )}
    </button>
  );
}
