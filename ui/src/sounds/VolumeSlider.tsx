import * as Slider from '@radix-ui/react-slider';

// Loaded on a tile's first play (see SoundTile): no tile shows it before a sound plays.
export function VolumeSlider({ volume, onChange }: { volume: number; onChange: (value: number[]) => void }) {
  return (
    <Slider.Root
      value={[volume]}
      onValueChange={onChange}
      min={0}
      max={100}
      step={1}
      className="absolute bottom-2 left-1/2 z-10 flex h-5 w-16 -translate-x-1/2 touch-none select-none items-center"
    >
      <Slider.Track className="relative h-2 grow overflow-hidden rounded-full bg-black/50">
        <Slider.Range className="absolute h-full rounded-full bg-white" />
      </Slider.Track>
      <Slider.Thumb
        aria-label="Volume"
        className="block size-5 cursor-pointer rounded-full bg-white shadow-[0_2px_10px] shadow-black/80 transition-colors hover:bg-main100 focus:outline-none focus-visible:shadow-[0_0_0_5px] focus-visible:shadow-black/60"
      />
    </Slider.Root>
  );
}
