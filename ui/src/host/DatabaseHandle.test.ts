import { HostFailure, installFakeHost, installFakeSqlHost } from '../test/fakeHost';
import { DatabaseHandle } from './DatabaseHandle';

describe('DatabaseHandle', () => {
  it('loads by connection string and runs statements on the returned path', async () => {
    const received = installFakeHost((m) => {
      if (m.cmd === 'plugin:sql|load') return 'sqlite:returned.db';
      if (m.cmd === 'plugin:sql|execute') return [3, 42];
      return [{ id: 'a' }];
    });
    const db = await DatabaseHandle.load('sqlite:test.db');
    expect(db.path).toBe('sqlite:returned.db');

    expect(await db.execute('UPDATE t SET a = ?', ['x'])).toEqual({ rowsAffected: 3, lastInsertId: 42 });
    expect(await db.select('SELECT 1')).toEqual([{ id: 'a' }]);

    const payloads = received.map(({ callback: _c, error: _e, ...rest }) => rest);
    expect(payloads).toEqual([
      { cmd: 'plugin:sql|load', db: 'sqlite:test.db' },
      { cmd: 'plugin:sql|execute', db: 'sqlite:returned.db', query: 'UPDATE t SET a = ?', values: ['x'] },
      // Without values the handle still sends an empty list.
      { cmd: 'plugin:sql|select', db: 'sqlite:returned.db', query: 'SELECT 1', values: [] },
    ]);
  });

  it('get contacts nobody; close names its argument, not the handle', async () => {
    const received = installFakeSqlHost();
    const db = DatabaseHandle.get('sqlite:a.db');
    expect(db.path).toBe('sqlite:a.db');
    expect(received).toHaveLength(0);

    const closing = installFakeHost(() => true);
    expect(await db.close('sqlite:b.db')).toBe(true);
    expect(await db.close()).toBe(true);
    expect(closing.map((m) => ({ cmd: m.cmd, db: m.db }))).toEqual([
      { cmd: 'plugin:sql|close', db: 'sqlite:b.db' },
      { cmd: 'plugin:sql|close', db: undefined },
    ]);
    expect('db' in closing[1]).toBe(false);
  });

  it('fails with the host error text', async () => {
    installFakeHost(() => {
      throw new HostFailure('error returned from database: no such table: tasks');
    });
    await expect(DatabaseHandle.get('sqlite:test.db').select('SELECT * FROM tasks')).rejects.toBe(
      'error returned from database: no such table: tasks',
    );
  });
});
