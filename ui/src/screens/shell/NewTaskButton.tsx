import { AddTaskForm } from '../../common/AddTaskForm';
import { ModalDialog } from '../../common/ModalDialog';
import { PlusIcon } from '../../common/icons';

export function NewTaskButton() {
  return (
    <ModalDialog
      triggerLabel="New Task"
      triggerClassName="group relative flex size-8 shrink-0 items-center justify-center rounded-full bg-linear-to-br from-main100 to-main200 hover:bg-linear-to-r focus-ring"
      trigger={
        <>
          <PlusIcon className="size-6" />
          <span className="hover-label" aria-hidden="true">
            New Task
          </span>
        </>
      }
    >
      {(close) => <AddTaskForm close={close} />}
    </ModalDialog>
  );
}
