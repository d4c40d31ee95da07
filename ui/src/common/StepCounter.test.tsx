import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { StepCounter, stepDown, stepUp } from './StepCounter';

describe('stepDown / stepUp', () => {
  it.each([
    // count, min, max, by, down, up
    [4, 1, 20, 1, 3, 5],
    [1, 1, 20, 1, 20, 2],
    [20, 1, 20, 1, 19, 1],
    [0, 1, 20, 1, 20, 1],
    [25, 1, 20, 1, 24, 1],
    [20, 20, 160, 5, 160, 25],
    [160, 20, 160, 5, 155, 20],
  ])('count %d in %d..%d by %d steps down to %d and up to %d', (count, min, max, by, down, up) => {
    expect(stepDown(count, min, max, by)).toBe(down);
    expect(stepUp(count, min, max, by)).toBe(up);
  });
});

const submitted = vi.fn((e: React.FormEvent) => e.preventDefault());

function Harness({ start }: { start: number }) {
  const [count, setCount] = useState(start);
  return (
    <form onSubmit={submitted}>
      <StepCounter count={count} setCount={setCount} max={20} label="rounds" />
    </form>
  );
}

describe('StepCounter', () => {
  it('wraps 4 → 3 → 2 → 1 → 20 going down', async () => {
    const user = userEvent.setup();
    render(<Harness start={4} />);
    const down = screen.getByRole('button', { name: 'Decrease rounds' });
    const seen: string[] = [];
    for (let i = 0; i < 4; i++) {
      await user.click(down);
      seen.push(screen.getByRole('group', { name: 'rounds' }).textContent ?? '');
    }
    expect(seen).toEqual(['3', '2', '1', '20']);
    expect(submitted).not.toHaveBeenCalled();
  });

  it('wraps 19 → 20 → 1 going up, from the keyboard too', async () => {
    const user = userEvent.setup();
    render(<Harness start={19} />);
    const up = screen.getByRole('button', { name: 'Increase rounds' });
    await user.click(up);
    expect(screen.getByRole('group', { name: 'rounds' })).toHaveTextContent('20');
    up.focus();
    await user.keyboard('{Enter}');
    expect(screen.getByRole('group', { name: 'rounds' })).toHaveTextContent(/^1$/);
    expect(submitted).not.toHaveBeenCalled();
  });
});
