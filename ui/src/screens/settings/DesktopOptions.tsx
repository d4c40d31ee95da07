import { useEffect, useId, useState } from 'react';
import { StepCounter } from '../../common/StepCounter';
import { useHostAction } from '../../common/hostActions';
import { awaySources, panelShown, setStartAtLogin, startsAtLogin } from '../../host/desktop';
import { failureText } from '../../host/invoke';
import { AWAY_MINUTES, desktopSettingsStore } from '../../state/desktopSettingsStore';

const AWAY_MINUTES_LABEL = 'Minutes without input before I count as away';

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
 * Whether a pomodoro pauses while the user is away, and after how many idle minutes; shown
 * unavailable, with the host's reason, on a desktop that cannot tell.
 */
function AwayOption() {
  const pauseWhenAway = desktopSettingsStore((s) => s.pauseWhenAway);
  const setPauseWhenAway = desktopSettingsStore((s) => s.setPauseWhenAway);
  const awayMinutes = desktopSettingsStore((s) => s.awayMinutes);
  const setAwayMinutes = desktopSettingsStore((s) => s.setAwayMinutes);
  // Unknown until the host has said; the box stays disabled until then.
  const [available, setAvailable] = useState<boolean | null>(null);
  const [reason, setReason] = useState('');

  useEffect(() => {
    let live = true;
    awaySources().then(
      (sources) => {
        if (!live) return;
        setAvailable(sources.available);
        setReason(sources.available ? '' : sources.reason);
      },
      (error: unknown) => {
        if (!live) return;
        setAvailable(false);
        setReason(failureText(error));
      },
    );
    return () => {
      live = false;
    };
  }, []);

  return (
    <>
      <Option
        label="Pause the pomodoro when I'm away"
        checked={pauseWhenAway}
        disabled={available !== true}
        onChange={setPauseWhenAway}
      />
      {available && (
        <div className="flex w-full items-center justify-between gap-5">
          <span className="text-xs text-font/80">Away after this many minutes without input:</span>
          <StepCounter
            count={awayMinutes}
            setCount={setAwayMinutes}
            min={AWAY_MINUTES.min}
            max={AWAY_MINUTES.max}
            by={AWAY_MINUTES.step}
            label={AWAY_MINUTES_LABEL}
          />
        </div>
      )}
      {available === false && (
        <p role="status" className="w-full text-xs text-font/70">
          Pausing when away is not available: {reason}
        </p>
      )}
    </>
  );
}

/**
 * How the program lives on the desktop: whether closing the window leaves it running in the
 * panel (kept by the page), whether it starts at login (an autostart entry the host keeps), and
 * whether time away counts.
 */
export function DesktopOptions() {
  const headingId = useId();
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
    <section
      aria-labelledby={headingId}
      className="card flex w-full max-w-sm flex-col items-start gap-3 p-5 text-left md:px-10"
    >
      <h2 id={headingId} className="text-lg font-medium">
        Desktop
      </h2>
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
        <p role="status" className="w-full text-xs text-font/70">
          {problem}
        </p>
      )}
      <AwayOption />
    </section>
  );
}
