// Shared looks of the home screen's two menus.
export const menuPanel =
  'z-30 rounded-md bg-black/60 p-1 shadow-2xl backdrop-blur-[16px] [--anchor-gap:0.5rem] origin-top-right transition duration-100 ease-out focus:outline-none data-closed:scale-95 data-closed:opacity-0 data-leave:duration-75 data-leave:ease-in';

export const menuItem =
  'flex w-full items-center gap-2 rounded-md p-2 text-left text-sm data-focus:bg-linear-to-br data-focus:from-main200 data-focus:to-main100 data-focus:text-white';

// Keyboard focus shows the page's focus ring, on the stand-in and on Headless UI's button alike.
const menuButton = 'rounded-full bg-black/20 transition-colors hover:bg-black/30 focus-ring';

export const todayTasksMenuButton = `${menuButton} p-2`;
export const taskCardMenuButton = `${menuButton} p-1`;
