import { Menu, MenuButton, MenuItem, MenuItems } from '@headlessui/react';
import type { Task } from '../../data/task';
import { DotsVerticalIcon, PlayIcon, TrashIcon } from '../common/icons';
import { menuItem, menuPanel } from './menuLooks';

export function TaskCardMenu({
  task,
  chooseTask,
  handleDeleteTask,
}: {
  task: Task;
  chooseTask: () => void;
  handleDeleteTask: (id: string) => void;
}) {
  return (
    <Menu>
      <MenuButton
        aria-label={`Menu of ${task.name}`}
        className="rounded-full bg-black/20 p-1 transition-colors hover:bg-black/30 focus:outline-none data-focus:outline-2 data-focus:outline-offset-2 data-focus:outline-main100"
      >
        <DotsVerticalIcon className="size-4" />
      </MenuButton>
      <MenuItems transition anchor="bottom end" className={`w-32 ${menuPanel}`}>
        {!task.completed && (
          <MenuItem>
            <button type="button" onClick={chooseTask} className={`${menuItem} data-focus:ring-1 data-focus:ring-main300`}>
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
