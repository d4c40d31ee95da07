import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { RECOVERY_TEXT, RecoveryNotice } from './RecoveryNotice';
import { startedAfterRecovery, takeRecoveryMark } from './recoveryMark';

afterEach(() => {
  window.history.replaceState(null, '', '/');
  takeRecoveryMark();
});

describe('the notice after the host loaded the page again', () => {
  it('shows once the mark was in the address, which then no longer holds it, and goes when dismissed', async () => {
    window.history.replaceState({ kept: 1 }, '', '/settings?x=1&recovered=1#part');
    takeRecoveryMark();
    expect(startedAfterRecovery()).toBe(true);
    expect(`${location.pathname}${location.search}${location.hash}`).toBe('/settings?x=1#part');
    expect(history.state).toEqual({ kept: 1 });

    render(<RecoveryNotice />);
    expect(screen.getByRole('status')).toHaveTextContent(RECOVERY_TEXT);
    await userEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByRole('status')).toBeNull();

    // A later reload of the same address no longer carries the mark.
    takeRecoveryMark();
    expect(startedAfterRecovery()).toBe(false);
  });

  it('shows nothing and leaves the address alone on an ordinary start', () => {
    window.history.replaceState(null, '', '/data?recover=1');
    const replace = vi.spyOn(window.history, 'replaceState');
    takeRecoveryMark();
    expect(replace).not.toHaveBeenCalled();
    replace.mockRestore();
    const { container } = render(<RecoveryNotice />);
    expect(container).toBeEmptyDOMElement();
    expect(location.search).toBe('?recover=1');
  });
});
