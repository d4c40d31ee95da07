import { installFakeHost, HostFailure } from '../test/fakeHost';
import { invoke, registerCallback } from './invoke';

function callbackNames(): string[] {
  return Object.getOwnPropertyNames(window).filter((name) => /^_\d+$/.test(name));
}

describe('invoke', () => {
  it('sends cmd, both callback ids and then the arguments, and resolves with the answer', async () => {
    const received = installFakeHost(() => ['answer', 7]);
    const answer = await invoke<unknown>('plugin:sql|select', { db: 'sqlite:test.db', values: [1] });

    expect(answer).toEqual(['answer', 7]);
    expect(received).toHaveLength(1);
    const [message] = received;
    expect(Object.keys(message)).toEqual(['cmd', 'callback', 'error', 'db', 'values']);
    expect(message.cmd).toBe('plugin:sql|select');
    expect(message.callback).not.toBe(message.error);
    for (const id of [message.callback, message.error]) {
      expect(Number.isInteger(id) && id >= 0 && id < 2 ** 32).toBe(true);
    }
    expect(callbackNames()).toEqual([]);
  });

  it('rejects with the host error text and leaves neither callback behind', async () => {
    installFakeHost(() => {
      throw new HostFailure('database sqlite:test.db not loaded');
    });
    await expect(invoke('plugin:sql|execute', { db: 'sqlite:test.db' })).rejects.toBe(
      'database sqlite:test.db not loaded',
    );
    expect(callbackNames()).toEqual([]);
  });

  it('lets an argument of the same name replace one of the three fields', async () => {
    const received = installFakeHost(() => null);
    const pending = invoke('greet', { cmd: 'other' });
    expect(received[0].cmd).toBe('other');
    // Its answer still reaches the promise through the ids it registered.
    await pending;
  });

  it('keeps both callbacks while a command is unanswered', () => {
    installFakeHost(() => new Promise(() => {}));
    void invoke('greet', { name: 'x' });
    expect(callbackNames()).toHaveLength(2);
    for (const name of callbackNames()) Reflect.deleteProperty(window, name);
  });

  it('rejects and cleans up when the host entry function is missing', async () => {
    Reflect.deleteProperty(window, '__kelvraInvoke');
    await expect(invoke('greet')).rejects.toBeInstanceOf(TypeError);
    expect(callbackNames()).toEqual([]);
  });
});

describe('registerCallback', () => {
  it('defines a read-only, configurable property that calls the function', () => {
    const seen: unknown[] = [];
    const id = registerCallback((v) => {
      seen.push(v);
      return 'ret';
    });
    const name = `_${id}`;
    const descriptor = Object.getOwnPropertyDescriptor(window, name)!;
    expect(descriptor.writable).toBe(false);
    expect(descriptor.configurable).toBe(true);

    const fn = descriptor.value as (v: unknown) => unknown;
    expect(fn(1)).toBe('ret');
    expect(fn(2)).toBe('ret');
    expect(seen).toEqual([1, 2]);
    expect(name in window).toBe(true);
    Reflect.deleteProperty(window, name);
  });

  it('removes a one-shot callback before it runs, and tolerates no function', () => {
    let presentDuringCall = true;
    const id = registerCallback(() => {
      presentDuringCall = `_${id}` in window;
    }, true);
    (window as unknown as Record<string, (v: unknown) => unknown>)[`_${id}`](0);
    expect(presentDuringCall).toBe(false);

    const bare = registerCallback(undefined, true);
    expect((window as unknown as Record<string, (v: unknown) => unknown>)[`_${bare}`](0)).toBeUndefined();
    expect(`_${bare}` in window).toBe(false);
  });
});
