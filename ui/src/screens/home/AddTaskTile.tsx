import { AddTaskForm } from '../../common/AddTaskForm';
import { ModalDialog } from '../../common/ModalDialog';
import { PlusIcon } from '../../common/icons';

export function AddTaskTile() {
  return (
    <ModalDialog
      triggerTitle="add new task"
      triggerClassName="group flex w-full justify-center rounded-xl focus-ring"
      trigger={
        <span className="flex h-20 w-full max-w-xl items-center justify-center rounded-xl border border-dashed border-font/50 p-2 text-font/50 transition-all duration-100 group-hover:border-main200 group-hover:text-main200 group-active:brightness-110">
          <PlusIcon className="size-8" />
        </span>
      }
    >
      {(close) => <AddTaskForm close={close} />}
    </ModalDialog>
  );
}
