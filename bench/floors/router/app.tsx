// Floor page: React and the app's router setup (a browser router whose root route waits for the
// same root loader, started with its data when the statement sent ahead is done) rendering one
// element, in place of the app.
import { createRoot } from 'react-dom/client';
import { Dot } from '../dot';
import { createBrowserRouter, Outlet } from 'react-router';
import { RouterProvider } from 'react-router/dom';
import { ROOT_LOADED, rootLoadedAhead, rootLoader } from '../../../ui/src/screens/shell/rootLoader';

performance.mark('kelvra:app');
void rootLoadedAhead().then((loaded) => {
  const router = createBrowserRouter(
    [
      {
        id: 'root',
        path: '/',
        element: <Outlet />,
        loader: rootLoader,
        HydrateFallback: () => null,
        children: [{ index: true, element: <Dot /> }],
      },
    ],
    loaded ? { hydrationData: ROOT_LOADED } : {},
  );
  createRoot(document.getElementById('root')!).render(<RouterProvider router={router} />);
});
