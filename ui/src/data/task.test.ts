import { generateTaskId, newTask } from './task';

describe('generateTaskId', () => {
  it('is up to nine random base-36 digits then the current millisecond in base 36', () => {
    for (let i = 0; i < 200; i++) {
      const before = Date.now();
      const id = generateTaskId();
      const after = Date.now();
      expect(id).toMatch(/^[0-9a-z]{1,9}[0-9a-z]{8}$/);
      const millis = parseInt(id.slice(-8), 36);
      expect(millis).toBeGreaterThanOrEqual(before);
      expect(millis).toBeLessThanOrEqual(after);
    }
  });

  it('makes 17 characters, and ids of one millisecond differ only in the random part', () => {
    vi.spyOn(Date, 'now').mockReturnValue(Date.UTC(2024, 4, 1, 9, 30));
    vi.spyOn(Math, 'random').mockReturnValueOnce(0.123456789).mockReturnValueOnce(0.987654321);
    const a = generateTaskId();
    const b = generateTaskId();
    expect(a).toHaveLength(17);
    expect(b).toHaveLength(17);
    expect(a.slice(-8)).toBe(b.slice(-8));
    expect(a.slice(-8)).toBe(Date.UTC(2024, 4, 1, 9, 30).toString(36));
    expect(a.slice(0, 9)).toBe((0.123456789).toString(36).slice(2, 11));
    expect(a.slice(0, 9)).not.toBe(b.slice(0, 9));
  });
});

describe('newTask', () => {
  it('is a blank task of four rounds due now', () => {
    const now = new Date(Date.UTC(2024, 0, 2, 3, 4, 5));
    const task = newTask(30, now);
    expect(task).toEqual({
      id: expect.stringMatching(/^[0-9a-z]{1,17}$/),
      name: '',
      description: '',
      dueDate: now,
      repeatDaily: false,
      duration: 30,
      completedSubTasks: 0,
      totalSubTasks: 4,
      completed: false,
    });
    expect(newTask(30, now).id).not.toBe(task.id);
  });
});
