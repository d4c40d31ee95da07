import { useEffect, useId, useState } from 'react';
import { useHostAction } from '../../common/hostActions';
import { panelShown, setStartAtLogin, startsAtLogin } from '../../host/desktop';
import { failureText } from '../../host/invoke';
import { desktopSettingsStore } from '../../state/desktopSettingsStore';

function Option({
  label,
  checked,
  disabled = false,
  note,
  onChange,
}: {
  label: string;
  checked: boolean;
  disabled?: boolean;
  /** Why the option cannot be used now, shown beside it. */
  note?: string;
  onChange: (checked: boolean) => void;
}) {
  const id = useId();
  const noteId = useId();
  return (
    <div className="flex items-center gap-2">
      <input
        id={id}
        type="checkbox"
        checked={checked}
        disabled={disabled}
        aria-describedby={note ? noteId : undefined}
        onChange={(event) => onChange(event.target.checked)}
        className="size-4 accent-main100 focus-ring disabled:opacity-50"
      />
      <label htmlFor={id} className="text-xs text-font/80">
        {label}
      </label>
      {note && (
        <span id={noteId} className="text-xs text-font/70">
          {note}
        </span>
      )}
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
  // Keep running needs a panel to bring the window back from; unknown until the host has said.
  const [panel, setPanel] = useState<boolean | null>(null);
  const [panelAsked, setPanelAsked] = useState(0);
  useHostAction('panelChanged', () => setPanelAsked((n) => n + 1));

  useEffect(() => {
    let live = true;
    panelShown().then(
      (shown) => live && setPanel(shown),
      () => live && setPanel(false),
    );
    return () => {
      live = false;
    };
  }, [panelAsked]);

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

  // With keep running on, the program starts at login in the panel, without its window.
  const writeAtLogin = (enabled: boolean, hidden: boolean) => {
    setBusy(true);
    setProblem('');
    setStartAtLogin(enabled, enabled && hidden)
      .then(
        () => setAtLogin(enabled),
        (error: unknown) => setProblem(`Could not change start at login: ${failureText(error)}`),
      )
      .finally(() => setBusy(false));
  };
  const changeAtLogin = (enabled: boolean) => writeAtLogin(enabled, keepRunning);
  const changeKeepRunning = (keep: boolean) => {
    setKeepRunning(keep);
    if (atLogin) writeAtLogin(true, keep);
  };

  return (
    <fieldset className="absolute right-5 bottom-16 left-5 flex flex-wrap items-center gap-x-5 gap-y-1 text-left">
      <legend className="sr-only">Desktop</legend>
      <Option
        label="Keep running in the panel when the window is closed"
        checked={keepRunning && panel === true}
        disabled={panel !== true}
        note={panel === false ? 'Unavailable: no panel on this desktop shows Kelvra.' : undefined}
        onChange={changeKeepRunning}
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
