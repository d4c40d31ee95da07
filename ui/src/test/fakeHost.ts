import type { CommandMessage } from '../host/invoke';

/** Thrown by a fake host handler to make the command fail with `text`. */
export class HostFailure {
  readonly text: string;
  constructor(text: string) {
    this.text = text;
  }
}

export type HostHandler = (message: CommandMessage) => unknown;

/**
 * Stands in for the host: records every message as the host would receive it (the JSON form)
 * and answers each one a microtask later through the page's global callbacks, as the host does.
 * A handler that throws `HostFailure` answers through the error callback.
 */
export function installFakeHost(handler: HostHandler): CommandMessage[] {
  const received: CommandMessage[] = [];
  Object.defineProperty(window, '__kelvraInvoke', {
    configurable: true,
    value: (message: CommandMessage) => {
      const sent = JSON.parse(JSON.stringify(message)) as CommandMessage;
      received.push(sent);
      void Promise.resolve().then(async () => {
        let id: number;
        let value: unknown;
        try {
          value = await handler(sent);
          id = sent.callback;
        } catch (failure) {
          if (!(failure instanceof HostFailure)) throw failure;
          value = failure.text;
          id = sent.error;
        }
        const answer = (window as unknown as Record<string, unknown>)[`_${id}`];
        if (typeof answer === 'function') answer(value);
      });
    },
  });
  return received;
}

/**
 * A host whose SQL bridge answers every load with its name, every execute with [1, 0] and
 * every select with `rows` (or what `rows` returns for that message).
 */
export function installFakeSqlHost(rows: unknown[] | ((message: CommandMessage) => unknown[]) = []): CommandMessage[] {
  return installFakeHost((message) => {
    switch (message.cmd) {
      case 'plugin:sql|load':
        return message.db;
      case 'plugin:sql|execute':
        return [1, 0];
      case 'plugin:sql|select':
        return typeof rows === 'function' ? rows(message) : rows;
      default:
        throw new HostFailure(`command ${message.cmd} not found`);
    }
  });
}

/** The SQL statements among `messages`, without the loads that precede them. */
export function statements(messages: CommandMessage[]): CommandMessage[] {
  return messages.filter((m) => m.cmd !== 'plugin:sql|load');
}
