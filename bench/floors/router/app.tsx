// Floor page: React and the app's router setup (a browser router whose root route waits for the
// same root loader) rendering one element, in place of the app.
import { createRoot } from 'react-dom/client';
import { Dot } from '../dot';
import { createBrowserRouter, Outlet } from 'react-router';
import { RouterProvider } from 'react-router/dom';
import { rootLoader } from '../../../ui/src/screens/shell/rootLoader';

performance.mark('kelvra:app');
const router = createBrowserRouter([
  {
    path: '/',
    element: <Outlet />,
    loader: rootLoader,
    HydrateFallback: () => null,
    children: [{ index: true, element: <Dot /> }],
  },
]);
createRoot(document.getElementById('root')!).render(<RouterProvider router={router} />);
