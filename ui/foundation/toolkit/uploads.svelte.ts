import { api } from './api';
import { isCancelled, type Progress } from './host';

/** The upload running now: which file of how many, and the bytes sent as the host reports them. */
export interface UploadState {
  name: string;
  index: number;
  count: number;
  done: number;
  total: number;
}

/** The file's name without its folder, for the progress line. */
export function fileNameOf(path: string): string {
  return path.split(/[\\/]/).pop() ?? path;
}

/**
 * Files uploaded one after another, in the order given, with the progress of
 * the one running and a cancel that stops it and the files after it.
 */
export class UploadQueue {
  current = $state<UploadState | null>(null);
  #abort: AbortController | null = null;

  /**
   * Sends each file with `send` (which must pass the options on to
   * `api.upload`). A failure of one file goes to `failed` and the next file
   * follows. Gives how it ended: the files sent, or cancelled by the user.
   */
  async run(
    files: readonly string[],
    send: (file: string, options: { signal: AbortSignal; onProgress: (p: Progress) => void }) => Promise<unknown>,
    failed: (err: unknown) => void,
  ): Promise<{ cancelled: boolean; sent: number }> {
    let sent = 0;
    try {
      for (const [index, file] of files.entries()) {
        const abort = new AbortController();
        this.#abort = abort;
        const state: UploadState = { name: fileNameOf(file), index: index + 1, count: files.length, done: 0, total: 0 };
        this.current = state;
        const onProgress = (p: Progress) => {
          if (this.current !== null && this.#abort === abort) this.current = { ...this.current, done: p.done, total: p.total };
        };
        try {
          await send(file, { signal: abort.signal, onProgress });
          sent += 1;
        } catch (err) {
          if (isCancelled(err)) return { cancelled: true, sent };
          failed(err);
        }
      }
      return { cancelled: false, sent };
    } finally {
      this.#abort = null;
      this.current = null;
    }
  }

  /** "Отменить": the upload running is dropped, and the files after it are not sent. */
  cancel = (): void => {
    this.#abort?.abort();
  };
}

