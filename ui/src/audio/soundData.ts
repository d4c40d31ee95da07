// A sound file of the page as both players take it: fetched as bytes (an <audio> element cannot
// load from the app's own scheme), decoded once by the audio context.

/** The slice of a decoded AudioBuffer the players read, so tests can stand in for it. */
export interface PcmBuffer {
  readonly numberOfChannels: number;
  readonly length: number;
  readonly sampleRate: number;
  readonly duration: number;
  getChannelData(channel: number): Float32Array;
}

/** The bytes of a sound file of the page; a response that is not ok is an error. */
export async function fetchSoundBytes(src: string): Promise<ArrayBuffer> {
  const response = await fetch(src);
  if (!response.ok) throw new Error(`${src}: ${response.status}`);
  return response.arrayBuffer();
}
