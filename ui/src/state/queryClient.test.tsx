import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { installFakeSqlHost } from '../test/fakeHost';
import { createQueryClient } from './queryClient';
import { useAllTasks } from './taskQueries';

let client: QueryClient;
afterEach(() => client.clear());

const focus = () => window.dispatchEvent(new Event('focus'));
// As the browser fires it: at the document, bubbling up to the window.
const visibilityChange = () => document.dispatchEvent(new Event('visibilitychange', { bubbles: true }));

describe('refetching when the window comes back', () => {
  it.each([
    { when: 'the window gains focus', fire: focus, visibility: 'visible', selects: 2 },
    { when: 'the page becomes visible', fire: visibilityChange, visibility: 'visible', selects: 2 },
    { when: 'a hidden window gains focus', fire: focus, visibility: 'hidden', selects: 1 },
    { when: 'the page becomes hidden', fire: visibilityChange, visibility: 'hidden', selects: 1 },
  ] as const)('fetches $selects time(s) in all when $when', async ({ fire, visibility, selects }) => {
    const received = installFakeSqlHost();
    const count = () => received.filter((m) => m.cmd === 'plugin:sql|select').length;
    client = createQueryClient();
    const wrapper = ({ children }: { children: ReactNode }) => (
      <QueryClientProvider client={client}>{children}</QueryClientProvider>
    );
    const { result } = renderHook(() => useAllTasks(), { wrapper });
    await waitFor(() => expect(result.current.isSuccess).toBe(true));
    expect(count()).toBe(1);

    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue(visibility);
    await act(async () => {
      fire();
      // Long enough for a refetch's load and select to have been sent and answered.
      await new Promise((resolve) => setTimeout(resolve, 50));
    });
    expect(count()).toBe(selects);
  });
});
