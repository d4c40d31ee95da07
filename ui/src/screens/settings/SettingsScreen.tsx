import { useState, type ReactNode } from 'react';
import type { Range } from '../../data/limits';
import { SETTING_RANGES } from '../../state/settings';
import { settingsStore } from '../../state/settingsStore';
import { StepCounter } from '../common/StepCounter';
import { DeleteAllDataButton } from './DeleteAllDataButton';
import { SaveSettingsButton } from './SaveSettingsButton';

const steps = ({ min, max, step }: Range) => ({ min, max, by: step });

function SettingRow({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-5 p-2">
      <span className="w-48 text-sm font-normal text-font/80">{label}</span>
      {children}
    </div>
  );
}

export function SettingsScreen() {
  // A copy taken once: counters edited here stay local until saved, and leaving
  // the screen drops them.
  const [stored] = useState(() => settingsStore.getState().settings);
  const [pomodoroLength, setPomodoroLength] = useState(stored.pomodoroLength);
  const [shortBreakLength, setShortBreakLength] = useState(stored.shortBreakLength);
  const [longBreakLength, setLongBreakLength] = useState(stored.longBreakLength);
  const [sessions, setSessions] = useState(stored.numPomodorosBeforeLongBreak);

  return (
    <div className="relative flex h-full w-full select-none items-center justify-center p-5 text-center">
      <div className="card flex h-[70%] w-full max-w-sm flex-col justify-between p-5 md:px-10">
        <div className="flex flex-col gap-5">
          <h1 className="text-2xl font-medium">Pomodoro Settings</h1>
          <div className="flex flex-col gap-2">
            <SettingRow label="Time For Pomodoro :">
              <StepCounter count={pomodoroLength} setCount={setPomodoroLength} {...steps(SETTING_RANGES.pomodoroLength)} label="Time For Pomodoro :" />
            </SettingRow>
            <SettingRow label="Short Break Time :">
              <StepCounter count={shortBreakLength} setCount={setShortBreakLength} {...steps(SETTING_RANGES.shortBreakLength)} label="Short Break Time :" />
            </SettingRow>
            <SettingRow label="Long Break Time :">
              <StepCounter count={longBreakLength} setCount={setLongBreakLength} {...steps(SETTING_RANGES.longBreakLength)} label="Long Break Time :" />
            </SettingRow>
            <SettingRow label="number of sessions before long break:">
              <StepCounter count={sessions} setCount={setSessions} {...steps(SETTING_RANGES.numPomodorosBeforeLongBreak)} label="number of sessions before long break:" />
            </SettingRow>
          </div>
        </div>
        <div className="flex justify-center">
          <SaveSettingsButton
            newSettings={{
              pomodoroLength,
              shortBreakLength,
              longBreakLength,
              numPomodorosBeforeLongBreak: sessions,
              autoStartNextPomodoro: false,
            }}
          />
        </div>
      </div>
      <DeleteAllDataButton />
    </div>
  );
}
