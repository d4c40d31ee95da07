// Floor page: React and the app's router setup (a browser router whose root route waits for the
// same root loader, started as the app's router is) rendering one element, in place of the app.
import { createRoot } from 'react-dom/client';
import { Dot } from '../dot';
import { createBrowserRouter, Outlet } from 'react-router';
import { RouterProvider } from 'react-router/dom';
import { ROOT_ID, routerStart, rootLoader } from '../../../ui/src/screens/shell/rootLoader';

performance.mark('kelvra:app');
void routerStart().then((options) => {
  const router = createBrowserRouter(
    [
      {
        id: ROOT_ID,
        path: '/',
        element: <Outlet />,
        loader: rootLoader,
        HydrateFallback: () => null,
        children: [{ index: true, element: <Dot /> }],
      },
    ],
    options,
  );
  createRoot(document.getElementById('root')!).render(<RouterProvider router={router} />);
});
