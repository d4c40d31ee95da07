import { restoreTimeZone, setTimeZone } from '../test/timeZone';
import { isOnLocalDay, localDayBounds } from './localDay';

afterEach(restoreTimeZone);

describe('localDayBounds', () => {
  it.each([
    // zone, an instant, local midnight of its day, next local midnight
    ['UTC', '2024-01-15T23:30:00.000Z', '2024-01-15T00:00:00.000Z', '2024-01-16T00:00:00.000Z'],
    ['America/New_York', '2024-01-15T23:30:00.000Z', '2024-01-15T05:00:00.000Z', '2024-01-16T05:00:00.000Z'],
    ['Etc/GMT-2', '2024-01-15T23:30:00.000Z', '2024-01-15T22:00:00.000Z', '2024-01-16T22:00:00.000Z'],
    ['Europe/Helsinki', '2024-01-15T21:59:59.999Z', '2024-01-14T22:00:00.000Z', '2024-01-15T22:00:00.000Z'],
    // 23-hour and 25-hour days
    ['America/New_York', '2024-03-10T12:00:00.000Z', '2024-03-10T05:00:00.000Z', '2024-03-11T04:00:00.000Z'],
    ['America/New_York', '2024-11-03T12:00:00.000Z', '2024-11-03T04:00:00.000Z', '2024-11-04T05:00:00.000Z'],
    ['Europe/Helsinki', '2024-03-31T12:00:00.000Z', '2024-03-30T22:00:00.000Z', '2024-03-31T21:00:00.000Z'],
  ])('in %s, %s lies in [%s, %s)', (zone, instant, start, end) => {
    setTimeZone(zone);
    expect(localDayBounds(new Date(instant))).toEqual({ start, end });
  });
});

describe('isOnLocalDay', () => {
  // [zone, prepared at (UTC), checked at (UTC), expected]
  it.each([
    // UTC+2: prepared at 01:00 local stays past 02:00 local, when the UTC date moves on...
    ['Etc/GMT-2', '2024-01-14T23:00:00.000Z', '2024-01-15T00:30:00.000Z', true],
    ['Etc/GMT-2', '2024-01-14T23:00:00.000Z', '2024-01-15T21:59:59.999Z', true],
    // ...and leaves at local midnight.
    ['Etc/GMT-2', '2024-01-14T23:00:00.000Z', '2024-01-15T22:00:00.000Z', false],
    // UTC−5: prepared at 18:30 local stays past 19:00 local until local midnight.
    ['America/New_York', '2024-01-15T23:30:00.000Z', '2024-01-16T00:30:00.000Z', true],
    ['America/New_York', '2024-01-15T23:30:00.000Z', '2024-01-16T05:00:00.000Z', false],
    // Same day of the month, another month.
    ['UTC', '2024-02-15T10:00:00.000Z', '2024-01-15T10:00:00.000Z', false],
    ['UTC', '2023-01-15T10:00:00.000Z', '2024-01-15T10:00:00.000Z', false],
  ])('in %s, prepared at %s, checked at %s: %s', (zone, prepared, checked, expected) => {
    setTimeZone(zone);
    expect(isOnLocalDay(new Date(prepared), new Date(checked))).toBe(expected);
    // A task restored from local storage carries its due date as ISO text.
    expect(isOnLocalDay(prepared, new Date(checked))).toBe(expected);
  });

  it('never counts an invalid date as today', () => {
    expect(isOnLocalDay(new Date('garbage'), new Date())).toBe(false);
    expect(isOnLocalDay('garbage', new Date())).toBe(false);
  });
});
