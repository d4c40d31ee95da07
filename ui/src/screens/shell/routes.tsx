import type { RouteObject } from 'react-router';
import { HomeScreen } from '../home/HomeScreen';
import { ErrorScreen } from './ErrorScreen';
import { RootLayout } from './RootLayout';
import { ROOT_ID, rootLoader } from './rootLoader';

// The window shows only the page background until the root loader settles.
function BlankFallback() {
  return null;
}

// The statistics, settings and about screens are split off so the first-load script stays
// small (the chart library in particular).
export const routes: RouteObject[] = [
  {
    id: ROOT_ID,
    path: '/',
    element: <RootLayout />,
    loader: rootLoader,
    HydrateFallback: BlankFallback,
    errorElement: <ErrorScreen />,
    children: [
      { index: true, element: <HomeScreen /> },
      {
        path: 'data',
        lazy: async () => ({ Component: (await import('../statistics/StatisticsScreen')).StatisticsScreen }),
      },
      {
        path: 'settings',
        lazy: async () => ({ Component: (await import('../settings/SettingsScreen')).SettingsScreen }),
      },
      {
        path: 'who',
        lazy: async () => ({ Component: (await import('../about/WhoScreen')).WhoScreen }),
      },
      {
        path: 'why',
        lazy: async () => ({ Component: (await import('../about/WhyScreen')).WhyScreen }),
      },
    ],
  },
];
