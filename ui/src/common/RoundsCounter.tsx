import { ROUNDS } from '../data/limits';
import { StepCounter } from './StepCounter';

export function RoundsCounter({ rounds, setRounds }: { rounds: number; setRounds: (n: number) => void }) {
  return (
    <StepCounter
      count={rounds}
      setCount={setRounds}
      min={ROUNDS.min}
      max={ROUNDS.max}
      by={ROUNDS.step}
      label="Number of rounds"
    />
  );
}
