import { Menu, MenuButton, MenuItem, MenuItems } from '@headlessui/react';
import type { Ref } from 'react';
import type { Task } from '../../data/task';
import { CalendarIcon, DotsVerticalIcon, PlayIcon, TrashIcon } from '../../common/icons';
import { menuItem, menuPanel, taskCardMenuButton, todayTasksMenuButton } from './menuLooks';

// The home screen's two menus on Headless UI. This module (with Headless UI and its
// positioning code) is loaded after the first frame is on screen; see DeferredMenu.

export function TodayTasksHeadlessMenu({ label, buttonRef }: { label: string; buttonRef: Ref<HTMLButtonElement> }) {
  return (
    <Menu>
      <MenuButton ref={buttonRef} aria-label={label} className={todayTasksMenuButton}>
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

export function TaskCardHeadlessMenu({
  label,
  buttonRef,
  task,
  chooseTask,
  handleDeleteTask,
}: {
  label: string;
  buttonRef: Ref<HTMLButtonElement>;
  task: Task;
  chooseTask: () => void;
  handleDeleteTask: (id: string) => void;
}) {
  return (
    <Menu>
      <MenuButton ref={buttonRef} aria-label={label} className={taskCardMenuButton}>
        <DotsVerticalIcon className="size-4" />
      </MenuButton>
      <MenuItems transition anchor="bottom end" className={`w-32 ${menuPanel}`}>
        {!task.completed && (
          <MenuItem>
            <button
              type="button"
              onClick={chooseTask}
              className={`${menuItem} data-focus:ring-1 data-focus:ring-main300`}
            >
              <PlayIcon className="size-5" />
              Start
            </button>
          </MenuItem>
        )}
        <MenuItem>
          <button
            type="button"
            onClick={() => handleDeleteTask(task.id)}
            className={`${menuItem} data-focus:ring-1 data-focus:ring-main300`}
          >
            <TrashIcon className="size-5" />
            Delete
          </button>
        </MenuItem>
      </MenuItems>
    </Menu>
  );
}
