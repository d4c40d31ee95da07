import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { deferred } from '../test/deferred';
import type { LoopPlayer } from './loopPlayer';
import { SoundTile, loadVolumeSlider, soundName } from './SoundTile';

const players = vi.hoisted(() => [] as { src: string; player: LoopPlayer }[]);

vi.mock('./loopPlayer', () => ({
  createLoopPlayer: (src: string) => {
    const player = { play: vi.fn(), pause: vi.fn(), setVolume: vi.fn(), dispose: vi.fn() };
    players.push({ src, player });
    return player;
  },
}));

function renderTile() {
  players.length = 0;
  const view = render(<SoundTile src="/rain.aac" img="/rain.png" />);
  const player = players[players.length - 1].player;
  const tile = screen.getByRole('button', { name: 'Rain' });
  const volume = () => screen.queryByRole('slider', { name: 'Volume' });
  return { view, player, tile, volume, user: userEvent.setup() };
}

describe('SoundTile', () => {
  // The slider's code is loaded on first play; here it is there already (see below for the
  // play that comes first).
  beforeAll(() => loadVolumeSlider());

  it('starts paused at full volume with no slider, and shows the picture', () => {
    const { view, player, tile, volume } = renderTile();
    expect(tile).toHaveAttribute('aria-pressed', 'false');
    expect(volume()).toBeNull();
    expect(view.container.querySelector('img')).toHaveAttribute('src', '/rain.png');
    expect(view.container.querySelector('[data-glyph="play"]')).not.toBeNull();
    expect(player.play).not.toHaveBeenCalled();
    expect(players[0].src).toBe('/rain.aac');
  });

  it('plays on a click and shows the slider at 100 on first play', async () => {
    const { player, tile, volume, user } = renderTile();
    await user.click(tile);
    expect(player.play).toHaveBeenCalledTimes(1);
    expect(tile).toHaveAttribute('aria-pressed', 'true');
    expect(tile).toHaveAttribute('data-state', 'playing');
    expect(volume()).toHaveAttribute('aria-valuenow', '100');
    expect(player.setVolume).not.toHaveBeenCalled(); // the player already starts at full
  });

  it('toggles from the keyboard with Enter and Space', async () => {
    const { player, tile, user } = renderTile();
    tile.focus();
    await user.keyboard('{Enter}');
    expect(tile).toHaveAttribute('aria-pressed', 'true');
    await user.keyboard(' ');
    expect(tile).toHaveAttribute('aria-pressed', 'false');
    expect(player.play).toHaveBeenCalledTimes(1);
    expect(player.pause).toHaveBeenCalledTimes(1);
  });

  it('maps the slider value onto the player volume (37 -> 0.37)', async () => {
    const { player, tile, volume, user } = renderTile();
    await user.click(tile);
    volume()!.focus();
    await user.keyboard('{Home}{PageUp}{PageUp}{PageUp}{ArrowRight>7/}');
    expect(volume()).toHaveAttribute('aria-valuenow', '37');
    expect(vi.mocked(player.setVolume).mock.lastCall).toEqual([0.37]);
  });

  it('keeps playing and glowing at volume 0', async () => {
    const { view, player, tile, volume, user } = renderTile();
    await user.click(tile);
    volume()!.focus();
    await user.keyboard('{Home}');
    expect(vi.mocked(player.setVolume).mock.lastCall).toEqual([0]);
    expect(tile).toHaveAttribute('aria-pressed', 'true');
    expect(tile).toHaveAttribute('data-state', 'playing');
    expect(volume()).toHaveAttribute('aria-valuenow', '0');
    expect(view.container.querySelector('[data-glyph="pause"]')).not.toBeNull();
    expect(player.pause).not.toHaveBeenCalled();
  });

  it('hides the slider on pause and brings it back at the kept value', async () => {
    const { player, tile, volume, user } = renderTile();
    await user.click(tile);
    volume()!.focus();
    await user.keyboard('{End}{PageDown}{ArrowLeft}{ArrowLeft}'); // 88
    await user.click(tile);
    expect(player.pause).toHaveBeenCalledTimes(1);
    expect(volume()).toBeNull();
    await user.click(tile);
    expect(player.play).toHaveBeenCalledTimes(2);
    expect(volume()).toHaveAttribute('aria-valuenow', '88');
    expect(vi.mocked(player.setVolume).mock.lastCall).toEqual([0.88]);
  });

  it('stops its sound when it goes away', () => {
    const { view, player } = renderTile();
    view.unmount();
    expect(player.dispose).toHaveBeenCalled();
  });
});

describe('a first play before the slider code has loaded', () => {
  afterEach(() => {
    vi.doUnmock('./VolumeSlider');
  });

  it('plays at once and shows the slider when its code arrives, at the volume set', async () => {
    vi.resetModules();
    const gate = deferred();
    vi.doMock('./VolumeSlider', async (importOriginal) => {
      await gate.promise;
      return importOriginal();
    });
    const { SoundTile: FreshTile } = await import('./SoundTile');
    players.length = 0;
    render(<FreshTile src="/rain.aac" img="/rain.png" />);
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Rain' }));
    expect(players[0].player.play).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('slider')).toBeNull();

    await act(async () => gate.resolve());
    expect(await screen.findByRole('slider', { name: 'Volume' })).toHaveAttribute('aria-valuenow', '100');
  });
});

describe('soundName', () => {
  it.each([
    ['/brownnoise.aac', 'Brown noise'],
    ['/rain.aac', 'Rain'],
    ['/water.aac', 'Water'],
    ['/nature.aac', 'Nature'],
    ['/fire.aac', 'Fire'],
  ])('%s is called %s', (src, name) => {
    expect(soundName(src)).toBe(name);
  });
});
