import { oneDecimal } from './oneDecimal';

describe('oneDecimal', () => {
  it.each([
    [0, '0.0'],
    [2, '2.0'],
    [0.25, '0.3'],
    [0.75, '0.8'],
    [1.25, '1.3'],
    [75 / 60, '1.3'],
    [45 / 60, '0.8'],
    // toFixed(1) gives the lower neighbour for these binary values
    [87 / 60, '1.5'],
    [21 / 60, '0.4'],
    [9 / 60, '0.2'],
    [100 / 60, '1.7'],
    [80 / 60, '1.3'],
    [0.04, '0.0'],
  ])('writes %d as %s', (value, text) => {
    expect(oneDecimal(value)).toBe(text);
  });

  it('rounds every whole-minute half up (m/60 for m up to 100 hours)', () => {
    for (let minutes = 0; minutes <= 6000; minutes++) {
      const tenths = Math.floor(minutes / 6 + 0.5);
      expect(oneDecimal(minutes / 60), `${minutes} min`).toBe((tenths / 10).toFixed(1));
    }
  });
});
