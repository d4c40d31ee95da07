import { useState } from 'react';
import { ScrollPanel } from '../../common/ScrollPanel';
import { StepCounter } from '../../common/StepCounter';
import { SETTING_RANGES } from '../../state/settings';
import { settingsStore } from '../../state/settingsStore';
import { DataFileButtons } from './DataFileButtons';
import { DeleteAllDataButton } from './DeleteAllDataButton';
import { DesktopOptions } from './DesktopOptions';
import { SaveSettingsButton } from './SaveSettingsButton';

type Counter = keyof typeof SETTING_RANGES;

// The screen's counters in order; each label also names its counter.
const ROWS: readonly { key: Counter; label: string }[] = [
  { key: 'pomodoroLength', label: 'Time For Pomodoro :' },
  { key: 'shortBreakLength', label: 'Short Break Time :' },
  { key: 'longBreakLength', label: 'Long Break Time :' },
  { key: 'numPomodorosBeforeLongBreak', label: 'number of sessions before long break:' },
];

function storedCounts(): Record<Counter, number> {
  const stored = settingsStore.getState().settings;
  return Object.fromEntries(ROWS.map(({ key }) => [key, stored[key]])) as Record<Counter, number>;
}

export function SettingsScreen() {
  // A copy taken once: counters edited here stay local until saved, and leaving
  // the screen drops them.
  const [counts, setCounts] = useState(storedCounts);

  // The card is at least 70 % of the screen's height (the scroll area's viewport is the size
  // container) and grows with its content when labels wrap; the desktop options and the data
  // buttons follow it, and a small window scrolls to them.
  return (
    <ScrollPanel
      className="h-full w-full"
      viewportClassName="[container-type:size] [&>div]:flex! [&>div]:min-h-full [&>div]:flex-col"
    >
      <div className="flex w-full flex-1 select-none flex-col items-center gap-5 p-5 text-center">
        <div className="flex w-full flex-1 items-center justify-center">
          <div className="card flex min-h-[70cqh] w-full max-w-sm flex-col justify-between gap-5 p-5 md:px-10">
            <div className="flex flex-col gap-5">
              <h1 className="text-2xl font-medium">Pomodoro Settings</h1>
              <div className="flex flex-col gap-2">
                {ROWS.map(({ key, label }) => {
                  const { min, max, step } = SETTING_RANGES[key];
                  return (
                    <div key={key} className="flex items-center justify-between gap-5 p-2">
                      <span className="w-48 text-sm font-normal text-font/80">{label}</span>
                      <StepCounter
                        count={counts[key]}
                        setCount={(value) => setCounts((now) => ({ ...now, [key]: value }))}
                        min={min}
                        max={max}
                        by={step}
                        label={label}
                      />
                    </div>
                  );
                })}
              </div>
            </div>
            <div className="flex justify-center">
              <SaveSettingsButton newSettings={{ ...counts, autoStartNextPomodoro: false }} />
            </div>
          </div>
        </div>
        <DesktopOptions />
        <div className="flex w-full items-center justify-between gap-5">
          <DataFileButtons />
          <DeleteAllDataButton />
        </div>
      </div>
    </ScrollPanel>
  );
}
