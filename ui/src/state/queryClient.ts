import { QueryCache, QueryClient } from '@tanstack/react-query';

/** The page's one query cache configuration. */
export function createQueryClient(): QueryClient {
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
