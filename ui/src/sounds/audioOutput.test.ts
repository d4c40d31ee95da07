import { holdAudio, IDLE_GRACE_MS } from './audioOutput';

class FakeContext {
  state = 'suspended';
  calls: string[] = [];
  async resume() {
    this.calls.push('resume');
    this.state = 'running';
  }
  async suspend() {
    this.calls.push('suspend');
    this.state = 'suspended';
  }
}

describe('holdAudio', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('runs the context while anything holds it and suspends it a grace after the last release', () => {
    const ctx = new FakeContext();
    const first = holdAudio(ctx);
    const second = holdAudio(ctx);
    expect(ctx.calls).toEqual(['resume']);

    first();
    first(); // a second release of the same hold counts once
    vi.advanceTimersByTime(IDLE_GRACE_MS * 2);
    expect(ctx.state).toBe('running');

    second();
    vi.advanceTimersByTime(IDLE_GRACE_MS - 1);
    expect(ctx.state).toBe('running');
    vi.advanceTimersByTime(1);
    expect(ctx.calls).toEqual(['resume', 'suspend']);
  });

  it('keeps running when a new hold comes within the grace', () => {
    const ctx = new FakeContext();
    holdAudio(ctx)();
    vi.advanceTimersByTime(IDLE_GRACE_MS / 2);
    const again = holdAudio(ctx);
    vi.advanceTimersByTime(IDLE_GRACE_MS * 2);
    expect(ctx.calls).toEqual(['resume']);
    again();
    vi.advanceTimersByTime(IDLE_GRACE_MS);
    expect(ctx.calls).toEqual(['resume', 'suspend']);
  });
});
