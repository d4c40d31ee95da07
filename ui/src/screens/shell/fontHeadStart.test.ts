import { afterEach, describe, expect, it, vi } from 'vitest';
import { startFontLoad } from './fontHeadStart';

// jsdom has no font loading: the page's font set is a stand-in for these tests.
function fakeFonts(load: (font: string) => Promise<FontFace[]>) {
  const spy = vi.fn(load);
  Object.defineProperty(document, 'fonts', { value: { load: spy }, configurable: true });
  return spy;
}

function pendingStylesheet() {
  const link = document.createElement('link');
  link.rel = 'stylesheet';
  Object.defineProperty(link, 'sheet', { value: null, configurable: true });
  return link;
}

afterEach(() => Reflect.deleteProperty(document, 'fonts'));

describe('the font asked for ahead of the first layout', () => {
  it('waits for a stylesheet still on its way, which is what declares the font', () => {
    const load = fakeFonts(() => Promise.resolve([]));
    const link = pendingStylesheet();
    startFontLoad(link);
    expect(load).not.toHaveBeenCalled();
    link.dispatchEvent(new Event('load'));
    link.dispatchEvent(new Event('load'));
    expect(load.mock.calls).toEqual([['1em sono']]);
  });

  it('asks at once when the stylesheet is in or there is none, and logs a font that cannot load', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const load = fakeFonts(() => Promise.reject(new Error('gone')));
    const loaded = document.createElement('link');
    Object.defineProperty(loaded, 'sheet', { value: {}, configurable: true });
    startFontLoad(loaded);
    startFontLoad(null);
    expect(load).toHaveBeenCalledTimes(2);
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith('the font cannot load:', new Error('gone')));
  });
});
