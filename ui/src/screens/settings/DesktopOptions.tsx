import { useEffect, useId, useState } from 'react';
import { setStartAtLogin, startsAtLogin } from '../../host/desktop';
import { failureText } from '../../host/invoke';
import { desktopSettingsStore } from '../../state/desktopSettingsStore';

function Option({
  label,
  checked,
  disabled = false,
  onChange,
}: {
  label: string;
  checked: boolean;
  disabled?: boolean;
  onChange: (checked: boolean) => void;
}) {
  const id = useId();
  return (
    <div className="flex items-center gap-2">
      <input
        id={id}
        type="checkbox"
        checked={checked}
        disabled={disabled}
        onChange={(event) => onChange(event.target.checked)}
        className="size-4 accent-main100 focus-ring disabled:opacity-50"
      />
      <label htmlFor={id} className="text-xs text-font/80">
        {label}
      </label>
    </div>
  );
}

/**
 * How the program lives on the desktop: whether closing the window leaves it running in the
 * panel (kept by the page), and whether it starts at login (an autostart entry the host keeps).
 */
export function DesktopOptions() {
  const keepRunning = desktopSettingsStore((s) => s.keepRunning);
  const setKeepRunning = desktopSettingsStore((s) => s.setKeepRunning);
  // Unknown until the host has said; the box stays disabled until then.
  const [atLogin, setAtLogin] = useState<boolean | null>(null);
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState('');

  useEffect(() => {
    let live = true;
    startsAtLogin().then(
      (on) => live && setAtLogin(on),
      (error: unknown) => live && setProblem(`Start at login is not available: ${failureText(error)}`),
    );
    return () => {
      live = false;
    };
  }, []);

  const changeAtLogin = (enabled: boolean) => {
    setBusy(true);
    setProblem('');
    setStartAtLogin(enabled)
      .then(
        () => setAtLogin(enabled),
        (error: unknown) => setProblem(`Could not change start at login: ${failureText(error)}`),
      )
      .finally(() => setBusy(false));
  };

  return (
    <fieldset className="absolute right-5 bottom-16 left-5 flex flex-wrap items-center gap-x-5 gap-y-1 text-left">
      <legend className="sr-only">Desktop</legend>
      <Option
        label="Keep running in the panel when the window is closed"
        checked={keepRunning}
        onChange={setKeepRunning}
      />
      <Option
        label="Start Kelvra when I log in"
        checked={atLogin ?? false}
        disabled={atLogin === null || busy}
        onChange={changeAtLogin}
      />
      {problem && (
        <p role="status" className="w-full truncate text-xs text-font/70" title={problem}>
          {problem}
        </p>
      )}
    </fieldset>
  );
}
