import { useEffect, useRef } from 'react';
import { Outlet, useLocation, useNavigate } from 'react-router';
import { handleShortcutKey, useShortcut } from '../../common/shortcuts';
import { AppHeader } from './AppHeader';
import { RecoveryNotice } from './RecoveryNotice';
import { SoundSidebar } from './SoundSidebar';
import { useDesktopPresence } from './useDesktopPresence';

/** The screens' keys: each goes where its header link goes, in place when already there. */
function useScreenShortcuts() {
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const go = (to: string) => {
    void navigate(to, { replace: pathname.toLowerCase() === to });
  };
  useShortcut('home', () => go('/'));
  useShortcut('data', () => go('/data'));
  useShortcut('settings', () => go('/settings'));

  useEffect(() => {
    window.addEventListener('keydown', handleShortcutKey);
    return () => window.removeEventListener('keydown', handleShortcutKey);
  }, []);
}

export function RootLayout() {
  useScreenShortcuts();
  useDesktopPresence();
  const main = useRef<HTMLElement>(null);
  const { pathname } = useLocation();
  const shownPath = useRef(pathname);
  // A screen that goes takes the focus with it (a key that changed screens, a chosen card);
  // the next Tab then starts at the new screen rather than at the top of the window.
  useEffect(() => {
    if (shownPath.current === pathname) return;
    shownPath.current = pathname;
    const focused = document.activeElement;
    if (!focused || focused === document.body) main.current?.focus({ preventScroll: true });
  }, [pathname]);

  return (
    <div className="h-screen w-screen overflow-hidden">
      <AppHeader />
      <RecoveryNotice />
      {/* As high as the window; the bottom padding gives back the header's height. */}
      <div className="flex h-screen w-full pb-10">
        <SoundSidebar />
        <main ref={main} tabIndex={-1} className="h-full min-w-0 flex-1 focus:outline-none">
          <Outlet />
        </main>
      </div>
    </div>
  );
}
