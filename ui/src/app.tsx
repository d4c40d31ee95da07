import { QueryClientProvider } from '@tanstack/react-query';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { createBrowserRouter } from 'react-router';
import { RouterProvider } from 'react-router/dom';
import { takeRecoveryMark } from './screens/shell/recoveryMark';
import { routes } from './screens/shell/routes';
import { createQueryClient } from './state/queryClient';

performance.mark('kelvra:app');
const queryClient = createQueryClient();
// Before the router reads the address.
takeRecoveryMark();
const router = createBrowserRouter(routes);

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>
  </StrictMode>,
);
