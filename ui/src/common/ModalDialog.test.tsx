import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { deferred } from '../test/deferred';
import { ModalDialog } from './ModalDialog';

function Draft({ close }: { close: () => void }) {
  const [text, setText] = useState('');
  return (
    <>
      <input aria-label="draft" value={text} onChange={(e) => setText(e.target.value)} />
      <button type="button" onClick={close}>
        Done
      </button>
    </>
  );
}

function renderDialog() {
  render(
    <ModalDialog trigger="open" triggerLabel="Edit draft" triggerTitle="edit">
      {(close) => <Draft close={close} />}
    </ModalDialog>,
  );
  return screen.getByRole('button', { name: 'Edit draft' });
}

describe('ModalDialog', () => {
  it('announces a closed dialog and has no panel until opened', () => {
    const trigger = renderDialog();
    expect(trigger).toHaveAttribute('aria-haspopup', 'dialog');
    expect(trigger).toHaveAttribute('aria-expanded', 'false');
    expect(trigger).toHaveAttribute('title', 'edit');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('opens with focus inside, closes on Escape with focus back on the trigger, and reopens empty', async () => {
    const user = userEvent.setup();
    const trigger = renderDialog();
    await user.click(trigger);
    expect(trigger).toHaveAttribute('aria-expanded', 'true');
    const input = await screen.findByRole('textbox', { name: 'draft' });
    expect(trigger).toHaveAttribute('aria-controls', screen.getByRole('dialog').id);
    expect(input).toHaveFocus();
    await user.type(input, 'half written');

    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(trigger).toHaveFocus();

    await user.click(trigger);
    expect(screen.getByRole('textbox', { name: 'draft' })).toHaveValue('');
  });

  it('is closed by its content through close, and by the Close control', async () => {
    const user = userEvent.setup();
    const trigger = renderDialog();
    await user.click(trigger);
    await user.click(await screen.findByRole('button', { name: 'Done' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(trigger).toHaveAttribute('aria-expanded', 'false');

    await user.click(trigger);
    await user.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('ignores a close that arrives after the dialog was closed another way', async () => {
    const user = userEvent.setup();
    let lateClose = () => {};
    render(
      <ModalDialog trigger="open" triggerLabel="Edit draft">
        {(close) => {
          lateClose = close;
          return <p>content</p>;
        }}
      </ModalDialog>,
    );
    await user.click(screen.getByRole('button', { name: 'Edit draft' }));
    await screen.findByRole('dialog');
    await user.keyboard('{Escape}');
    act(() => lateClose());
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('keeps Tab inside the panel', async () => {
    const user = userEvent.setup();
    const trigger = renderDialog();
    await user.click(trigger);
    const dialog = await screen.findByRole('dialog');
    for (let i = 0; i < 5; i++) {
      await user.tab();
      expect(dialog).toContainElement(document.activeElement as HTMLElement);
    }
  });

  it.each([
    ['a primary press', { button: 0 }, false],
    ['a right click', { button: 2 }, true],
    ['a ctrl-click', { button: 0, ctrlKey: true }, true],
    ['a middle click', { button: 1 }, true],
  ])('outside the panel, %s leaves it open: %s', async (_what, init, staysOpen) => {
    const user = userEvent.setup();
    const trigger = renderDialog();
    await user.click(trigger);
    await screen.findByRole('dialog');
    // Radix listens for pointerdown on the document once the panel has mounted.
    await new Promise((r) => setTimeout(r, 0));
    // A primary press is settled by the click that ends it.
    fireEvent.pointerDown(document.body, init);
    if (init.button === 0) fireEvent.click(document.body, init);
    await act(() => new Promise((r) => setTimeout(r, 0)));
    expect(screen.queryByRole('dialog') !== null).toBe(staysOpen);
  });
});

// The dialog code arrives on the first opening of any dialog. These start from fresh modules, so
// the code is not in yet, and let it arrive (or fail) when the test says.
describe('ModalDialog, opened before its code is in', () => {
  let gate = deferred();

  beforeEach(() => {
    vi.resetModules();
    gate = deferred();
    vi.doMock('./ModalPanel', async (importOriginal) => {
      await gate.promise;
      return importOriginal();
    });
  });

  // An import still under way when a test ends would land in the next test's fresh modules, and
  // that test would find the code already in: each test waits for its own before it ends.
  afterEach(async () => {
    await import('./ModalPanel').catch(() => {});
    vi.doUnmock('./ModalPanel');
  });

  async function renderFresh() {
    const { ModalDialog: FreshDialog } = await import('./ModalDialog');
    render(
      <FreshDialog trigger="open" triggerLabel="Edit draft">
        {(close) => <Draft close={close} />}
      </FreshDialog>,
    );
    return screen.getByRole('button', { name: 'Edit draft' });
  }

  it('says it is open at once, and shows the panel with the focus inside once the code is in', async () => {
    const trigger = await renderFresh();
    fireEvent.click(trigger);
    expect(trigger).toHaveAttribute('aria-expanded', 'true');
    expect(screen.queryByRole('dialog')).toBeNull();

    await act(async () => gate.resolve());
    expect(await screen.findByRole('textbox', { name: 'draft' })).toHaveFocus();
  });

  it('closed again before the code came, it stays closed when the code comes', async () => {
    const trigger = await renderFresh();
    fireEvent.click(trigger);
    fireEvent.click(trigger);
    await act(async () => gate.resolve());
    await new Promise((r) => setTimeout(r, 0));
    expect(trigger).toHaveAttribute('aria-expanded', 'false');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('closes again when the code cannot be loaded, and tries again at the next opening', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const trigger = await renderFresh();
    fireEvent.click(trigger);
    await act(async () => gate.reject(new Error('offline')));
    await waitFor(() => expect(trigger).toHaveAttribute('aria-expanded', 'false'));
    expect(error).toHaveBeenCalledWith('the dialog cannot open:', expect.any(Error));
    expect(screen.queryByRole('dialog')).toBeNull();

    gate = deferred();
    gate.resolve();
    fireEvent.click(trigger);
    expect(await screen.findByRole('dialog')).toBeInTheDocument();
  });
});
