// Whether the CRM server can be reached, as the host reports it, and the
// retries while it cannot. The host says `connection {online: false}` after
// each request that found nobody there and `connection {online: true}` after
// the first answer since; `network {available: true}` says the system's
// network came back. Requests are never retried here: a probe asks whether the
// server answers, and the screens reload once it does.

import { onHostEvent } from './hostEvents';

/** Pauses before the first retries; after them, one a minute. */
export const RETRY_PAUSES_MS = [5_000, 10_000, 30_000] as const;
export const RETRY_EVERY_MS = 60_000;

/** The pause before retry number `attempt` (0 for the first). */
export function retryPause(attempt: number): number {
  return RETRY_PAUSES_MS[attempt] ?? RETRY_EVERY_MS;
}

export interface Timers {
  setTimeout: (run: () => void, ms: number) => unknown;
  clearTimeout: (timer: unknown) => void;
}

const realTimers: Timers = {
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};

export class Connection {
  /** True from the first unreachable answer until the server answers again. */
  lost = $state(false);

  readonly #probe: () => Promise<unknown>;
  readonly #found: () => void;
  readonly #timers: Timers;
  #attempt = 0;
  #timer: unknown = null;
  #probing = false;

  /**
   * `probe` sends one request whose outcome the host reports; `found` runs
   * once each time the server answers again after being lost.
   */
  constructor(probe: () => Promise<unknown>, found: () => void, timers: Timers = realTimers) {
    this.#probe = probe;
    this.#found = found;
    this.#timers = timers;
  }

  /** Listens to the host until the returned function is called. */
  listen(): () => void {
    const stops = [
      onHostEvent<{ online?: unknown }>('connection', (detail) => {
        if (detail?.online === false) this.#lose();
        else if (detail?.online === true) this.#regain();
      }),
      onHostEvent<{ available?: unknown }>('network', (detail) => {
        if (detail?.available === true) this.retryNow();
      }),
    ];
    return () => {
      stops.forEach((stop) => stop());
      this.#cancelTimer();
    };
  }

  /** "Повторить", or the network back: a probe now, the schedule going on after it. */
  retryNow(): void {
    if (!this.lost) return;
    this.#cancelTimer();
    void this.#runProbe();
  }

  #lose(): void {
    if (this.lost) return;
    this.lost = true;
    this.#attempt = 0;
    this.#schedule();
  }

  #regain(): void {
    if (!this.lost) return;
    this.lost = false;
    this.#cancelTimer();
    this.#found();
  }

  #schedule(): void {
    this.#cancelTimer();
    const pause = retryPause(this.#attempt);
    this.#attempt += 1;
    this.#timer = this.#timers.setTimeout(() => {
      this.#timer = null;
      void this.#runProbe();
    }, pause);
  }

  async #runProbe(): Promise<void> {
    // One probe at a time: a slow one (a connect time limit) is not stacked.
    if (this.#probing) return;
    this.#probing = true;
    try {
      await this.#probe();
    } catch {
      // Its outcome arrives as a connection event.
    } finally {
      this.#probing = false;
    }
    if (this.lost && this.#timer === null) this.#schedule();
  }

  #cancelTimer(): void {
    if (this.#timer !== null) this.#timers.clearTimeout(this.#timer);
    this.#timer = null;
  }
}
