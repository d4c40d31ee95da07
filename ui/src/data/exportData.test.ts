import { restoreTimeZone, setTimeZone } from '../test/timeZone';
import { exportFileName, tasksBackupJson, tasksCsv } from './exportData';
import { makeTaskRow } from '../test/makeTask';

const row = makeTaskRow;

const HEADER =
  'id,name,due (local time),due as stored (UTC),pomodoro minutes,rounds done,rounds planned,completed,minutes done';

describe('CSV export', () => {
  beforeEach(() => setTimeZone('Asia/Tokyo'));
  afterEach(restoreTimeZone);

  it('writes a header and one CRLF line per row, due dates in local time and as stored', () => {
    const csv = tasksCsv([row(), row({ id: 'b2', completed_subtasks: 4, completed: 1 })]);
    expect(csv).toBe(
      [
        HEADER,
        'abc,Write,2023-03-06 07:10:07,2023-03-05T22:10:07.123Z,25,3,4,no,75',
        'b2,Write,2023-03-06 07:10:07,2023-03-05T22:10:07.123Z,25,4,4,yes,100',
        '',
      ].join('\r\n'),
    );
  });

  it.each([
    ['a "quoted" name', '"a ""quoted"" name"'],
    ['comma, inside', '"comma, inside"'],
    ['two\nlines', '"two\nlines"'],
    ['cr\r\nlf', '"cr\r\nlf"'],
    ['日本語 Ελληνικά', '日本語 Ελληνικά'],
    ['', ''],
  ])('quotes %j as RFC 4180 does', (name, field) => {
    const line = tasksCsv([row({ name })])
      .split('\r\n')
      .slice(1)
      .join('\r\n');
    expect(line.startsWith(`abc,${field},2023-`)).toBe(true);
  });

  it('keeps a row that does not hold a task as stored, leaving out what cannot be derived', () => {
    const csv = tasksCsv([row({ due_date: 'soon', duration: null })]);
    expect(csv.split('\r\n')[1]).toBe('abc,Write,,soon,,3,4,0,');
  });
});

describe('JSON backup', () => {
  it('holds the format, its version and every row with the columns in table order', () => {
    const rows = [row({ name: 'a "b"\n日本' }), { ...row({ id: 'c' }), extra: 1, description: null }];
    const text = tasksBackupJson(rows, new Date('2026-12-16T10:00:00.000Z'));
    const parsed = JSON.parse(text);
    expect(parsed.format).toBe('kelvra-tasks');
    expect(parsed.version).toBe(1);
    expect(parsed.exportedAt).toBe('2026-12-16T10:00:00.000Z');
    expect(parsed.tasks).toEqual([row({ name: 'a "b"\n日本' }), row({ id: 'c', description: null })]);
    expect(Object.keys(parsed.tasks[0])).toEqual(Object.keys(row()));
    expect(JSON.parse(tasksBackupJson([], new Date())).tasks).toEqual([]);
  });
});

describe('export file name', () => {
  afterEach(restoreTimeZone);

  it('is named after the local date', () => {
    setTimeZone('America/Los_Angeles');
    expect(exportFileName(new Date('2026-01-01T05:00:00.000Z'), 'csv')).toBe('kelvra-2025-12-31.csv');
    setTimeZone('Asia/Tokyo');
    expect(exportFileName(new Date('2026-01-01T05:00:00.000Z'), 'json')).toBe('kelvra-2026-01-01.json');
  });
});
