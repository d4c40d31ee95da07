import { invoke } from './invoke';

export interface ExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

/** The page's handle on one database of the host's SQL bridge. */
export class DatabaseHandle {
  readonly path: string;

  constructor(path: string) {
    this.path = path;
  }

  /** Opens (or reopens) the database named by `connection`, e.g. "sqlite:test.db". */
  static async load(connection: string): Promise<DatabaseHandle> {
    const path = await invoke<string>('plugin:sql|load', { db: connection });
    return new DatabaseHandle(path);
  }

  /** A handle on a database loaded earlier; contacts nobody. */
  static get(path: string): DatabaseHandle {
    return new DatabaseHandle(path);
  }

  async execute(query: string, values: unknown[] = []): Promise<ExecuteResult> {
    const [rowsAffected, lastInsertId] = await invoke<[number, number]>('plugin:sql|execute', {
      db: this.path,
      query,
      values,
    });
    return { rowsAffected, lastInsertId };
  }

  select<T>(query: string, values: unknown[] = []): Promise<T> {
    return invoke<T>('plugin:sql|select', { db: this.path, query, values });
  }

  /** Closes the pool named `db` (not this handle's), or every pool when `db` is omitted. */
  close(db?: string): Promise<boolean> {
    return invoke<boolean>('plugin:sql|close', { db });
  }
}
