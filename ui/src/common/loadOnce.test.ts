import { loadOnce } from './loadOnce';
import { deferred } from '../test/deferred';

describe('loadOnce', () => {
  it('imports once for every caller, then keeps the module', async () => {
    const gate = deferred<{ name: string }>();
    const importer = vi.fn(() => gate.promise);
    const code = loadOnce(importer);
    expect(code.loaded()).toBeNull();

    const first = code.load();
    const second = code.load();
    gate.resolve({ name: 'panel' });
    expect(await first).toEqual({ name: 'panel' });
    expect(await second).toBe(await first);
    expect(await code.load()).toBe(await first);
    expect(code.loaded()).toBe(await first);
    expect(importer).toHaveBeenCalledTimes(1);
  });

  it('after a failed import, the next load imports again', async () => {
    const importer = vi
      .fn<() => Promise<string>>()
      .mockRejectedValueOnce(new Error('offline'))
      .mockResolvedValueOnce('panel');
    const code = loadOnce(importer);

    await expect(code.load()).rejects.toThrow('offline');
    expect(code.loaded()).toBeNull();
    expect(await code.load()).toBe('panel');
    expect(code.loaded()).toBe('panel');
    expect(importer).toHaveBeenCalledTimes(2);
  });
});
