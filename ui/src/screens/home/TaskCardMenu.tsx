import type { Task } from '../../data/task';
import { DotsVerticalIcon } from '../../common/icons';
import { DeferredMenu } from './DeferredMenu';
import { taskCardMenuButton } from './menuLooks';

export function TaskCardMenu({
  task,
  chooseTask,
  handleDeleteTask,
}: {
  task: Task;
  chooseTask: () => void;
  handleDeleteTask: (id: string) => void;
}) {
  const label = `Menu of ${task.name}`;
  return (
    <DeferredMenu label={label} className={taskCardMenuButton} glyph={<DotsVerticalIcon className="size-4" />}>
      {(menus, buttonRef) => (
        <menus.TaskCardHeadlessMenu
          label={label}
          buttonRef={buttonRef}
          task={task}
          chooseTask={chooseTask}
          handleDeleteTask={handleDeleteTask}
        />
      )}
    </DeferredMenu>
  );
}
