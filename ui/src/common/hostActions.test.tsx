import { render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import {
  HOST_ACTION_EVENT,
  useHostAction,
  useHostActionListener,
  type HostAction,
  type HostActionDetail,
} from './hostActions';

function Owner({ name, action }: { name: HostAction; action: (detail: HostActionDetail) => void }) {
  useHostAction(name, action);
  return null;
}

function Listener() {
  useHostActionListener();
  return null;
}

const ask = (detail: unknown) => document.dispatchEvent(new CustomEvent(HOST_ACTION_EVENT, { detail }));

describe('host actions', () => {
  it('run the latest owner of the action named, and nothing for other names or once it is gone', () => {
    const first = vi.fn();
    const second = vi.fn();
    const listener = render(<Listener />);
    const owners = render(
      <>
        <Owner name="pauseSounds" action={first} />
        <Owner name="pauseSounds" action={second} />
      </>,
    );
    ask('pauseSounds');
    ask('playSounds');
    ask({ toString: () => 'pauseSounds' });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);

    owners.unmount();
    ask('pauseSounds');
    expect(second).toHaveBeenCalledTimes(1);

    const late = vi.fn();
    render(<Owner name="startTimer" action={late} />);
    listener.unmount();
    ask('startTimer');
    expect(late).not.toHaveBeenCalled();
  });

  it('hand an action its instant when it names one, and nothing of a detail that is not a time', () => {
    const away = vi.fn();
    render(<Listener />);
    render(<Owner name="away" action={away} />);
    ask({ name: 'away', at: 1_700_000_000_000 });
    ask({ name: 'away', at: 'soon' });
    ask({ name: 'away', at: Number.NaN });
    ask('away');
    ask({ name: 'gone', at: 1 });
    ask(null);
    expect(away.mock.calls).toEqual([[{ at: 1_700_000_000_000 }], [{}], [{}], [{}]]);
  });
});
