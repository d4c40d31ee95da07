import { focusManager, QueryCache, QueryClient } from '@tanstack/react-query';

/**
 * Refetches on the window's `focus` as well as on `visibilitychange`: the query library listens
 * to the latter only, and a window raised from behind another one stays visible throughout.
 * Either event makes the library look at the page's visibility again, so a hidden page fetches
 * nothing.
 */
function listenForWindowFocus(): void {
  focusManager.setEventListener((handleFocus) => {
    const changed = () => handleFocus();
    window.addEventListener('focus', changed);
    document.addEventListener('visibilitychange', changed);
    return () => {
      window.removeEventListener('focus', changed);
      document.removeEventListener('visibilitychange', changed);
    };
  });
}

/** The page's one query cache configuration. */
export function createQueryClient(): QueryClient {
  listenForWindowFocus();
  return new QueryClient({
    // A fetch that has used up its retries is reported once, on the console.
    queryCache: new QueryCache({
      onError: (error, query) => console.error(`Fetching ${query.queryHash} failed:`, error),
    }),
    defaultOptions: {
      queries: {
        // Three retries after 1 s, 2 s and 4 s (TanStack's default delay), then the error status.
        retry: 3,
        staleTime: 0,
        gcTime: 300_000,
        refetchOnWindowFocus: true,
        refetchOnReconnect: true,
      },
    },
  });
}
