import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { fireEvent, render, screen } from '@testing-library/react';
import type { CommandMessage } from '../../host/invoke';
import { HostFailure, installFakeHost } from '../../test/fakeHost';
import { DataFileButtons } from './DataFileButtons';

const stored = [
  {
    id: 'keep1',
    name: 'a, "b"',
    description: '',
    due_date: '2024-03-05T22:10:07.123Z',
    repeat_daily: 0,
    duration: 25,
    completed_subtasks: 1,
    total_subtasks: 4,
    completed: 0,
  },
];

type FileAnswer = unknown | HostFailure;

function setUp(fileAnswer: FileAnswer) {
  const client = new QueryClient();
  const invalidated = vi.spyOn(client, 'invalidateQueries');
  const received = installFakeHost((message: CommandMessage) => {
    switch (message.cmd) {
      case 'plugin:sql|load':
        return message.db;
      case 'plugin:sql|select':
        return stored;
      case 'plugin:sql|execute':
        return [1, 0];
      default:
        if (fileAnswer instanceof HostFailure) throw fileAnswer;
        return fileAnswer;
    }
  });
  render(
    <QueryClientProvider client={client}>
      <DataFileButtons />
    </QueryClientProvider>,
  );
  const executes = () => received.filter((m) => m.cmd === 'plugin:sql|execute');
  return { received, executes, invalidated };
}

const status = () => screen.getByRole('status');

const backup = (tasks: object[]) => JSON.stringify({ format: 'kelvra-tasks', version: 1, tasks });

describe('export', () => {
  it('hands the host both formats under a dated name and says where it saved', async () => {
    const { received } = setUp({ saved: true, name: 'kelvra-2024-03-06.json' });
    fireEvent.click(screen.getByRole('button', { name: 'Export data' }));
    expect(await screen.findByText('Exported 1 task to kelvra-2024-03-06.json.')).toBeInTheDocument();
    const save = received.find((m) => m.cmd === 'saveFile')!;
    expect(save.suggestedName).toMatch(/^kelvra-\d{4}-\d\d-\d\d\.csv$/);
    const files = save.files as { extension: string; content: string }[];
    expect(files.map((f) => f.extension)).toEqual(['csv', 'json']);
    expect(files[0].content).toContain('keep1,"a, ""b"""');
    expect(JSON.parse(files[1].content).tasks).toEqual(stored);
    // The page names no path: the host asks the user.
    expect(Object.keys(save).sort()).toEqual(['callback', 'cmd', 'error', 'files', 'suggestedName', 'title']);
  });

  it.each([
    [{ saved: false }, 'Export cancelled; nothing was written.'],
    [
      new HostFailure('could not save a.csv: cannot create a file in /ro: Read-only file system'),
      'Export failed; nothing was written: could not save a.csv: cannot create a file in /ro: Read-only file system',
    ],
  ])('says in one line when nothing was written', async (answer, text) => {
    setUp(answer);
    fireEvent.click(screen.getByRole('button', { name: 'Export data' }));
    expect(await screen.findByText(text)).toBeInTheDocument();
  });
});

describe('restore', () => {
  const newTask = { ...stored[0], id: 'new1', name: 'fresh' };
  const changed = { ...stored[0], completed_subtasks: 2 };

  it('shows the counts first, then writes every task in one statement and refreshes the lists', async () => {
    const { executes, invalidated } = setUp({
      opened: true,
      name: 'backup.json',
      content: backup([changed, newTask]),
    });
    fireEvent.click(screen.getByRole('button', { name: 'Restore from backup…' }));
    expect(await screen.findByText(/1 new, 1 changed, 0 unchanged tasks/)).toBeInTheDocument();
    expect(executes()).toHaveLength(0);

    fireEvent.click(screen.getByRole('button', { name: 'Restore' }));
    expect(await screen.findByText('Restored backup.json: 1 new, 1 changed, 0 unchanged.')).toBeInTheDocument();
    expect(executes()).toHaveLength(1);
    const rows = JSON.parse((executes()[0].values as string[])[0]);
    expect(rows).toEqual([Object.values(changed), Object.values(newTask)]);
    expect(invalidated).toHaveBeenCalled();
  });

  it('writes nothing when the user cancels at the counts', async () => {
    const { executes } = setUp({ opened: true, name: 'backup.json', content: backup([newTask]) });
    fireEvent.click(screen.getByRole('button', { name: 'Restore from backup…' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel' }));
    expect(status()).toHaveTextContent('Restore cancelled; nothing was changed.');
    expect(executes()).toHaveLength(0);
  });

  it.each([
    [{ opened: false }, 'Restore cancelled; nothing was changed.'],
    [{ opened: true, name: 'x.json', content: 'hello' }, 'This file is not a Kelvra export: it is not JSON.'],
    [
      new HostFailure('could not read big.json: larger than 64 MiB'),
      'Restore failed; nothing was changed: could not read big.json: larger than 64 MiB',
    ],
  ])('refuses without writing: %j', async (answer, text) => {
    const { executes } = setUp(answer);
    fireEvent.click(screen.getByRole('button', { name: 'Restore from backup…' }));
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(executes()).toHaveLength(0);
  });
});
