import { Outlet } from 'react-router';
import { AppHeader } from './AppHeader';
import { SoundSidebar } from './SoundSidebar';

export function RootLayout() {
  return (
    <div className="h-screen w-screen overflow-hidden">
      <AppHeader />
      {/* As high as the window; the bottom padding gives back the header's height. */}
      <div className="flex h-screen w-full pb-10">
        <SoundSidebar />
        <main className="h-full min-w-0 flex-1">
          <Outlet />
        </main>
      </div>
    </div>
  );
}
