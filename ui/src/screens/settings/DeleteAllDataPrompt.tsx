import { deleteAllTasks } from '../../data/tasks';
import { currentTaskStore } from '../../state/currentTaskStore';

export function DeleteAllDataPrompt({ close }: { close: () => void }) {
  const setCurrentTask = currentTaskStore((s) => s.setCurrentTask);

  const deleteAll = () => {
    // Not awaited: the dialog closes at once whatever the statement does. A
    // failure leaves the rows in place and is only logged.
    deleteAllTasks().catch((error: unknown) => {
      console.error('Deleting all tasks failed:', error);
    });
    setCurrentTask(null);
    close();
  };

  return (
    <div className="flex flex-col items-center gap-5">
      <h2 className="text-center text-2xl">you about to delete all your data !!</h2>
      <div className="flex justify-center gap-5">
        <button
          type="button"
          className="h-10 rounded-lg bg-darkform/80 px-2 shadow-sm shadow-darkform/80 transition hover:bg-darkform/60 hover:shadow-darkform/30 active:brightness-110 focus-ring"
          onClick={close}
        >
          Cancel
        </button>
        <button
          type="button"
          className="h-10 rounded-lg bg-[#ef4444]/80 px-2 shadow-sm shadow-[#ef4444]/80 transition hover:bg-[#ef4444]/60 hover:shadow-[#ef4444]/30 active:brightness-110 focus-ring"
          onClick={deleteAll}
        >
          Delete
        </button>
      </div>
    </div>
  );
}
