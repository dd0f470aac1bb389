// The one place that talks to the host. Arguments leave as JSON text and the
// answer comes back as JSON text, so object member order survives the crossing
// (the host reads request bodies in the order the page built them).

export type HostArgs = Record<string, unknown>;

/** Text the user reads for any failure: the host's sentence, unchanged. */
export function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

import { onHostEvent } from './hostEvents';

const NO_HOST = 'Нет связи с приложением';

/** Bytes of an upload or download so far, as the host reports them. */
export interface Progress {
  done: number;
  total: number;
}

/** What a caller may add to a call that the host can cancel or report on. */
export interface CallOptions {
  /** Aborting cancels the call: the host drops it and the promise fails with CallCancelled. */
  signal?: AbortSignal;
  onProgress?: (progress: Progress) => void;
}

/** The failure of a call its caller cancelled; screens swallow it, nobody shows it. */
export class CallCancelled extends Error {
  constructor() {
    super('запрос отменён');
    this.name = 'CallCancelled';
  }
}

export function isCancelled(err: unknown): err is CallCancelled {
  return err instanceof CallCancelled;
}

let lastRequestId = 0;

/**
 * Calls a host command with named arguments. Completes with the command's
 * JSON result, or fails with an Error whose message is the host's sentence.
 */
export async function invoke<T = unknown>(
  cmd: string,
  args: HostArgs = {},
  options: CallOptions = {},
): Promise<T> {
  const { signal, onProgress } = options;
  if (!signal && !onProgress) return post<T>(cmd, args);
  // A call the host can name: its progress events and its cancellation carry this id.
  if (signal?.aborted) throw new CallCancelled();
  const requestId = `r${++lastRequestId}`;
  const stopProgress = onProgress
    ? onHostEvent<Progress & { requestId?: string }>('progress', (p) => {
        if (p.requestId === requestId) onProgress({ done: p.done, total: p.total });
      })
    : () => {};
  let cancel = () => {};
  const cancelled = new Promise<never>((_, reject) => {
    cancel = () => {
      void post('cancel_request', { requestId }).catch(() => {});
      reject(new CallCancelled());
    };
    signal?.addEventListener('abort', cancel, { once: true });
  });
  try {
    return await Promise.race([post<T>(cmd, { ...args, requestId }), cancelled]);
  } finally {
    stopProgress();
    signal?.removeEventListener('abort', cancel);
  }
}

async function post<T>(cmd: string, args: HostArgs): Promise<T> {
  const handler = window.webkit?.messageHandlers?.velmar;
  if (!handler) throw new Error(NO_HOST);
  let reply: unknown;
  try {
    reply = await handler.postMessage(JSON.stringify({ cmd, args }));
  } catch (err) {
    throw new Error(errorText(err));
  }
  if (typeof reply !== 'string') return (reply ?? null) as T;
  return (reply === '' ? null : JSON.parse(reply)) as T;
}
