import { handleShortcutKey, shortcutAllowed, shortcutFor } from './shortcuts';

const press = (key: string, mods: Partial<KeyboardEventInit> = {}, code = '') => ({
  key,
  code,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  repeat: false,
  ...mods,
});

describe('shortcutFor', () => {
  it.each([
    [press(' '), 'toggleTimer'],
    [press('n', { ctrlKey: true }), 'newTask'],
    [press('N', { ctrlKey: true }), 'newTask'], // caps lock on
    [press('т', { ctrlKey: true }, 'KeyN'), 'newTask'], // a Cyrillic layout
    [press('1', { ctrlKey: true }), 'home'],
    [press('2', { ctrlKey: true }), 'data'],
    [press('3', { ctrlKey: true }), 'settings'],
    [press(',', { ctrlKey: true }), 'settings'],
    [press('q', { ctrlKey: true }), 'quit'],
    [press('n'), null],
    [press('1'), null],
    [press(' ', { ctrlKey: true }), null],
    [press('n', { ctrlKey: true, shiftKey: true }), null],
    [press('n', { ctrlKey: true, altKey: true }), null],
    [press(' ', { shiftKey: true }), null],
    [press(' ', { repeat: true }), null], // Space held down toggles once
    [press('4', { ctrlKey: true }), null],
  ])('%o asks for %s', (key, shortcut) => {
    expect(shortcutFor(key)).toBe(shortcut);
  });
});

describe('shortcutAllowed', () => {
  beforeEach(() => {
    document.body.innerHTML = `
      <input id="name" type="text" />
      <input id="box" type="checkbox" />
      <textarea id="notes"></textarea>
      <div id="editable" contenteditable="true"></div>
      <button id="button" type="button">go</button>
      <a id="link" href="/data">Data</a>
      <span id="thumb" role="slider" tabindex="0"></span>
      <div id="menu" role="menu"><button id="item" role="menuitem">Start</button></div>
      <main id="main" tabindex="-1"></main>`;
  });
  const at = (id: string) => document.getElementById(id);

  it.each([
    // focused, Space acts, Ctrl+N acts
    ['main', true, true],
    ['link', true, true],
    ['button', false, true],
    ['box', false, true],
    ['thumb', false, true],
    ['name', false, false],
    ['notes', false, false],
    ['editable', false, false],
    ['item', false, false],
  ])('with #%s focused: Space %s, Ctrl+N %s', (id, space, ctrlN) => {
    expect(shortcutAllowed('toggleTimer', at(id))).toBe(space);
    expect(shortcutAllowed('newTask', at(id))).toBe(ctrlN);
  });

  it('allows nothing while a dialog is open, wherever the focus is', () => {
    expect(shortcutAllowed('data', document.body)).toBe(true);
    document.body.insertAdjacentHTML('beforeend', '<div role="dialog"></div>');
    expect(shortcutAllowed('data', document.body)).toBe(false);
    expect(shortcutAllowed('toggleTimer', at('main'))).toBe(false);
  });
});

describe('handleShortcutKey and Ctrl+Q', () => {
  // The host closes the window on a Ctrl+Q the page leaves unhandled.
  function keyDown(target: HTMLElement) {
    target.focus();
    const event = new KeyboardEvent('keydown', { key: 'q', code: 'KeyQ', ctrlKey: true, cancelable: true });
    handleShortcutKey(event);
    return event.defaultPrevented;
  }

  it('is left to the host on the page, and kept from it in a text field or a dialog', () => {
    document.body.innerHTML = `<button id="b">b</button><input id="i" type="text" />`;
    expect(keyDown(document.getElementById('b')!)).toBe(false);
    expect(keyDown(document.getElementById('i')!)).toBe(true);
    document.body.insertAdjacentHTML('beforeend', '<div role="dialog"><button id="c">Close</button></div>');
    expect(keyDown(document.getElementById('c')!)).toBe(true);
  });
});
