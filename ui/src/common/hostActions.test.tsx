import { render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { HOST_ACTION_EVENT, useHostAction, useHostActionListener, type HostAction } from './hostActions';

function Owner({ name, action }: { name: HostAction; action: () => void }) {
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
});
