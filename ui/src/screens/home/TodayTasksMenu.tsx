import { Menu, MenuButton, MenuItem, MenuItems } from '@headlessui/react';
import { CalendarIcon, DotsVerticalIcon } from '../common/icons';
import { menuItem, menuPanel } from './menuLooks';

export function TodayTasksMenu() {
  return (
    <Menu>
      <MenuButton
        aria-label="Today tasks menu"
        className="rounded-full bg-black/20 p-2 transition-colors hover:bg-black/30 focus:outline-none data-focus:outline-2 data-focus:outline-offset-2 data-focus:outline-main100"
      >
        <DotsVerticalIcon className="size-5" />
      </MenuButton>
      <MenuItems transition anchor="bottom end" className={`w-56 ${menuPanel}`}>
        <MenuItem>
          <button type="button" className={menuItem}>
            <CalendarIcon className="size-5" />
            Today Tasks
          </button>
        </MenuItem>
        <MenuItem>
          <button type="button" className={menuItem}>
            Comming Soon ...
          </button>
        </MenuItem>
      </MenuItems>
    </Menu>
  );
}
