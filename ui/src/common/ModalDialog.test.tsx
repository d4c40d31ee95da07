import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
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
    const input = screen.getByRole('textbox', { name: 'draft' });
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
    await user.click(screen.getByRole('button', { name: 'Done' }));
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
    await user.keyboard('{Escape}');
    act(() => lateClose());
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('keeps Tab inside the panel', async () => {
    const user = userEvent.setup();
    const trigger = renderDialog();
    await user.click(trigger);
    const dialog = screen.getByRole('dialog');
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
    // Radix listens for pointerdown on the document once the panel has mounted.
    await new Promise((r) => setTimeout(r, 0));
    // A primary press is settled by the click that ends it.
    fireEvent.pointerDown(document.body, init);
    if (init.button === 0) fireEvent.click(document.body, init);
    await act(() => new Promise((r) => setTimeout(r, 0)));
    expect(screen.queryByRole('dialog') !== null).toBe(staysOpen);
  });
});
