import { fireEvent, render, screen } from '@testing-library/react';
import { deleteAllTasks } from '../../data/tasks';
import { currentTaskStore } from '../../state/currentTaskStore';
import { makeTask } from '../../test/makeTask';
import { DeleteAllDataButton } from './DeleteAllDataButton';

vi.mock('../../data/tasks', () => ({ deleteAllTasks: vi.fn() }));

const chosen = makeTask({ id: 'k1', name: 'read', dueDate: new Date(2024, 2, 13, 9), completedSubTasks: 1 });

const prompt = () => screen.queryByText('you about to delete all your data !!');

async function openPrompt() {
  render(<DeleteAllDataButton />);
  expect(prompt()).toBeNull();
  fireEvent.click(screen.getByRole('button', { name: 'Delete All Data' }));
  expect(await screen.findByText('you about to delete all your data !!')).toBeInTheDocument();
}

describe('delete all data', () => {
  beforeEach(() => {
    currentTaskStore.getState().setCurrentTask(chosen);
  });

  it('Cancel closes the dialog and changes nothing', async () => {
    vi.mocked(deleteAllTasks).mockResolvedValue(undefined);
    await openPrompt();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(prompt()).toBeNull();
    expect(deleteAllTasks).not.toHaveBeenCalled();
    expect(currentTaskStore.getState().currentTask).toEqual(chosen);
  });

  it('Delete starts the deletion, clears the chosen task and closes the dialog', async () => {
    vi.mocked(deleteAllTasks).mockResolvedValue(undefined);
    await openPrompt();
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect(deleteAllTasks).toHaveBeenCalledTimes(1);
    expect(currentTaskStore.getState().currentTask).toBeNull();
    expect(prompt()).toBeNull();
  });

  it('a failing deletion still closes the dialog and clears the task, and is only logged', async () => {
    const failure = new Error('database is locked');
    vi.mocked(deleteAllTasks).mockRejectedValue(failure);
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    await openPrompt();
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect(prompt()).toBeNull();
    expect(currentTaskStore.getState().currentTask).toBeNull();
    // Let the rejection settle: an unhandled one would fail this run.
    await vi.waitFor(() => expect(logged).toHaveBeenCalledWith(expect.any(String), failure));
  });
});
