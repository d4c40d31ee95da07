import * as Dialog from '@radix-ui/react-dialog';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { DialogPanel } from '../../common/DialogPanel';
import { exportFileName, tasksBackupJson, tasksCsv } from '../../data/exportData';
import { planRestore, readBackup, type RestorePlan } from '../../data/restore';
import type { Task } from '../../data/task';
import type { TaskRow } from '../../data/taskRow';
import { fetchTaskRows, restoreTasks } from '../../data/tasks';
import { openFile, saveFile } from '../../host/files';
import { failureText } from '../../host/invoke';

const buttonLook = [
  'h-10 shrink-0 rounded-xl px-2 text-sm transition duration-100',
  'bg-darkform/60 text-font/60 shadow-sm shadow-darkform/60',
  'hover:bg-darkform hover:text-font/90 active:brightness-110 disabled:opacity-50',
].join(' ');

const promptButtonLook = 'h-10 rounded-lg px-2 shadow-sm transition active:brightness-110';

function tasksWord(n: number): string {
  return n === 1 ? '1 task' : `${n} tasks`;
}

function planText(plan: RestorePlan): string {
  return `${plan.added} new, ${plan.changed} changed, ${plan.unchanged} unchanged`;
}

interface PendingRestore {
  name: string;
  tasks: Task[];
  plan: RestorePlan;
}

/**
 * Export of every task to a file the user picks (CSV or a JSON backup), and restore from such a
 * backup after showing what it would change. What happened is said in one line beside them.
 */
export function DataFileButtons() {
  const client = useQueryClient();
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState('');
  const [pending, setPending] = useState<PendingRestore | null>(null);

  const run = async (work: () => Promise<string>) => {
    setBusy(true);
    try {
      setStatus(await work());
    } finally {
      setBusy(false);
    }
  };

  const exportData = () =>
    run(async () => {
      try {
        const rows = (await fetchTaskRows()) as TaskRow[];
        const now = new Date();
        const answer = await saveFile('Export data', exportFileName(now, 'csv'), [
          { label: 'CSV spreadsheet', extension: 'csv', content: tasksCsv(rows) },
          { label: 'Kelvra backup (JSON)', extension: 'json', content: tasksBackupJson(rows, now) },
        ]);
        if (!answer.saved) return 'Export cancelled; nothing was written.';
        return `Exported ${tasksWord(rows.length)} to ${answer.name}.`;
      } catch (error) {
        return `Export failed; nothing was written: ${failureText(error)}`;
      }
    });

  const chooseBackup = () =>
    run(async () => {
      try {
        const file = await openFile('Restore from backup', [{ label: 'Kelvra backup (JSON)', extension: 'json' }]);
        if (!file.opened) return 'Restore cancelled; nothing was changed.';
        const backup = readBackup(file.content);
        if (!backup.ok) return backup.message;
        const plan = planRestore(backup.tasks, await fetchTaskRows());
        setPending({ name: file.name, tasks: backup.tasks, plan });
        return '';
      } catch (error) {
        return `Restore failed; nothing was changed: ${failureText(error)}`;
      }
    });

  const restore = (chosen: PendingRestore) => {
    setPending(null);
    return run(async () => {
      try {
        await restoreTasks(chosen.tasks);
      } catch (error) {
        return `Restore failed; nothing was changed: ${failureText(error)}`;
      }
      // Every list, figure and month of the history may have changed.
      await client.invalidateQueries();
      return `Restored ${chosen.name}: ${planText(chosen.plan)}.`;
    });
  };

  const cancelRestore = () => {
    setPending(null);
    setStatus('Restore cancelled; nothing was changed.');
  };

  return (
    <div className="flex min-w-0 flex-1 items-center gap-2 text-left">
      <button type="button" className={buttonLook} disabled={busy} onClick={exportData}>
        Export data
      </button>
      <button type="button" className={buttonLook} disabled={busy} onClick={chooseBackup}>
        Restore from backup…
      </button>
      <p role="status" className="min-w-0 truncate text-xs text-font/70" title={status || undefined}>
        {status}
      </p>
      <Dialog.Root open={pending !== null} onOpenChange={(open) => !open && cancelRestore()}>
        <DialogPanel title="Restore from backup">
          {pending && (
            <div className="flex flex-col items-center gap-5 text-center">
              <h2 className="text-2xl">Restore from {pending.name}?</h2>
              <p>
                {planText(pending.plan)} {pending.tasks.length === 1 ? 'task' : 'tasks'}. Tasks that are not in the
                backup stay as they are.
              </p>
              <div className="flex justify-center gap-5">
                <button
                  type="button"
                  className={`${promptButtonLook} bg-darkform/80 shadow-darkform/80 hover:bg-darkform/60`}
                  onClick={cancelRestore}
                >
                  Cancel
                </button>
                <button
                  type="button"
                  className={`${promptButtonLook} bg-main100/80 text-darkfont shadow-main100/80 hover:bg-main100/60`}
                  onClick={() => restore(pending)}
                >
                  Restore
                </button>
              </div>
            </div>
          )}
        </DialogPanel>
      </Dialog.Root>
    </div>
  );
}
