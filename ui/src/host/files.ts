import { invoke } from './invoke';

/** One file type the save dialog offers, with what is written when the user picks it. */
export interface SaveChoice {
  label: string;
  /** Without the dot: "csv". */
  extension: string;
  content: string;
}

export type SaveAnswer = { saved: true; name: string } | { saved: false };
export type OpenAnswer = { opened: true; name: string; content: string } | { opened: false };

/**
 * Asks the user where to save, in the desktop's own dialog, and has the host write the content
 * of the type they pick there. Rejects with one line when the file could not be written.
 */
export function saveFile(title: string, suggestedName: string, files: SaveChoice[]): Promise<SaveAnswer> {
  return invoke<SaveAnswer>('saveFile', { title, suggestedName, files });
}

/** Asks the user for a file of one of `types` and answers its text. */
export function openFile(title: string, types: { label: string; extension: string }[]): Promise<OpenAnswer> {
  return invoke<OpenAnswer>('openFile', { title, types });
}
