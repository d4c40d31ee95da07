/** One command from the page to the host: the two callback ids plus the command's own arguments. */
export interface CommandMessage {
  cmd: string;
  callback: number;
  error: number;
  [arg: string]: unknown;
}

declare global {
  interface Window {
    /** Installed by the host before any page script runs; serialises the message and posts it. */
    __kelvraInvoke(message: CommandMessage): void;
  }
}

function callbackProperty(id: number): string {
  return `_${id}`;
}

/**
 * Leaves `fn` on the global object under "_" + a random id for the host to call with its answer.
 * A one-shot callback removes itself before it runs, so a repeated answer finds nothing.
 */
export function registerCallback(fn?: (value: unknown) => unknown, once = false): number {
  const id = crypto.getRandomValues(new Uint32Array(1))[0];
  const property = callbackProperty(id);
  Object.defineProperty(window, property, {
    value: (value: unknown) => {
      if (once) {
        Reflect.deleteProperty(window, property);
      }
      return fn?.(value);
    },
    writable: false,
    configurable: true,
  });
  return id;
}

/** Sends one command to the host; resolves with its answer or rejects with its error text. */
export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const callback = registerCallback((value) => {
      resolve(value as T);
      Reflect.deleteProperty(window, callbackProperty(error));
    }, true);
    const error = registerCallback((value) => {
      reject(value);
      Reflect.deleteProperty(window, callbackProperty(callback));
    }, true);
    try {
      window.__kelvraInvoke({ cmd, callback, error, ...args });
    } catch (failure) {
      // Nothing was posted, so no answer will ever come: drop both callbacks now.
      Reflect.deleteProperty(window, callbackProperty(callback));
      Reflect.deleteProperty(window, callbackProperty(error));
      reject(failure);
    }
  });
}

/** The one line a failed command gives: the host's error text, or what was thrown before sending. */
export function failureText(error: unknown): string {
  return typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
}
