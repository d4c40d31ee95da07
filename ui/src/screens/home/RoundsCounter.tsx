import { StepCounter } from '../common/StepCounter';

export const MIN_ROUNDS = 1;
export const MAX_ROUNDS = 20;

export function RoundsCounter({ rounds, setRounds }: { rounds: number; setRounds: (n: number) => void }) {
  return <StepCounter count={rounds} setCount={setRounds} min={MIN_ROUNDS} max={MAX_ROUNDS} by={1} label="Number of rounds" />;
}
