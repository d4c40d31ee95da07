import { AddTaskForm } from '../../common/AddTaskForm';
import { ModalDialog } from '../../common/ModalDialog';
import { PlusIcon } from '../../common/icons';
import { SHORTCUT_KEYS } from '../../common/shortcuts';

export function NewTaskButton() {
  return (
    <ModalDialog
      triggerLabel="New Task"
      shortcut="newTask"
      triggerClassName="group relative flex size-8 shrink-0 items-center justify-center rounded-full bg-linear-to-br from-main100 to-main200 hover:bg-linear-to-r focus-ring"
      trigger={
        <>
          <PlusIcon className="size-6" />
          {/* The key shows on a second line, drawn by the stylesheet; assistive technology
              reads it from the button's aria-keyshortcuts. */}
          <span className="hover-label" aria-hidden="true" data-key={SHORTCUT_KEYS.newTask.label}>
            New Task
          </span>
        </>
      }
    >
      {(close) => <AddTaskForm close={close} />}
    </ModalDialog>
  );
}
