import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach, vi } from 'vitest';

// Radix measures its content through ResizeObserver, which jsdom lacks.
class ResizeObserverStub {
  observe(): void {}
  unobserve(): void {}
  disconnect(): void {}
}
if (!('ResizeObserver' in globalThis)) {
  (globalThis as unknown as { ResizeObserver: unknown }).ResizeObserver = ResizeObserverStub;
}

// user-event drives its delays through `jest.advanceTimersByTime` when it
// detects fake timers; route that to Vitest's clock.
(globalThis as unknown as { jest: unknown }).jest = {
  advanceTimersByTime: (ms: number) => vi.advanceTimersByTime(ms),
};

// A menu or screen that loads its code on first use can take seconds to appear while the machine
// is busy with other builds; waits that end in a failure anyway should not fail on a slow import.
configure({ asyncUtilTimeout: 5000 });

afterEach(() => {
  cleanup();
  // Spies first: a test may have taken local storage away.
  vi.restoreAllMocks();
  localStorage.clear();
});
