import { QueryClientProvider } from '@tanstack/react-query';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { createBrowserRouter } from 'react-router';
import { RouterProvider } from 'react-router/dom';
import { takeRecoveryMark } from './screens/shell/recoveryMark';
import { routerStart } from './screens/shell/rootLoader';
import { routes } from './screens/shell/routes';
import { createQueryClient } from './state/queryClient';

performance.mark('kelvra:app');
const queryClient = createQueryClient();
// Before the router reads the address.
takeRecoveryMark();

// The statement main.tsx sent is usually done by the time this script has run; the router then
// starts with its outcome and the first render draws the screen.
routerStart()
  .then((options) => {
    const router = createBrowserRouter(routes, options);
    createRoot(document.getElementById('root')!).render(
      <StrictMode>
        <QueryClientProvider client={queryClient}>
          <RouterProvider router={router} />
        </QueryClientProvider>
      </StrictMode>,
    );
  })
  .catch((error: unknown) => console.error('the page cannot start:', error));
