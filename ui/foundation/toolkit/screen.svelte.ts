import { onDestroy } from 'svelte';
import { errorText } from './host';
import { withLoadSignal } from './loadSignal';

export interface ActOptions {
  /** A sentence put in front of the failure's text. */
  prefix?: string;
  /** The success line after the operation succeeded. */
  success?: string;
  /** Clear the error line when the operation begins (default true). */
  clearError?: boolean;
}

/**
 * A performance mark set in the frame that first shows the answers of every
 * screen load in flight; the benchmarks time "screen shown with its data" by
 * it. Only the latest mark is kept.
 */
export const DATA_SHOWN_MARK = 'velmar:data-shown';
let loadsInFlight = 0;

function loadFinished(): void {
  loadsInFlight -= 1;
  if (loadsInFlight > 0 || typeof requestAnimationFrame !== 'function') return;
  requestAnimationFrame(() => {
    if (loadsInFlight > 0) return;
    performance.clearMarks(DATA_SHOWN_MARK);
    performance.mark(DATA_SHOWN_MARK);
  });
}

// The screens shown now; the frame reloads them when the server answers again.
const liveScreens = new Set<ScreenState>();

/**
 * After the server could not be reached for a while: every screen shown
 * repeats, without the spinner, its main load if that failed, or else its
 * reconnect reloads (a list's current page with its filters).
 */
export function reloadShownScreens(): void {
  for (const screen of liveScreens) screen.reconnected();
}

/**
 * The state every screen shares: loading flag, error line and success line,
 * and the ways a screen talks to the server. It is the screen's one place for
 * failures and teardown:
 *
 * - Loads may overlap (a quick click through the pager, a list reloaded after
 *   two quick changes); per part of the screen only the newest load's answer
 *   is applied, so an older answer can never land last.
 * - After `dispose` (the screen went away) no answer has any effect, and
 *   no load, refresh or quiet request starts: a step of a load, or a reload
 *   after a save, that comes after leaving sends nothing. Multi-step loads
 *   still check `active` before their next step.
 * - The GETs a load sends at once are cancelled in the host when nobody
 *   waits for them any more: when the screen goes away, and when a newer
 *   load of the same part supersedes them. Its other GETs end with the
 *   screen's lifetime (`ScreenLifetime`). Writes are never cancelled.
 */
export class ScreenState {
  loading = $state(true);
  error = $state('');
  success = $state('');

  #tickets = new Map<string, number>();
  #cancels = new Map<string, AbortController>();
  #quiet = new Set<AbortController>();
  #disposed = false;
  // The main load that failed last, to repeat when the server is back.
  #failedLoad: (() => Promise<boolean>) | null = null;
  #reconnectReloads: (() => unknown)[] = [];

  constructor() {
    liveScreens.add(this);
  }

  /** False once the screen went away: later steps of a load must not start. */
  get active(): boolean {
    return !this.#disposed;
  }

  /**
   * The screen's main load: shows the spinner, clears the error line, and puts
   * a failure there. `apply` receives the answer unless a newer load began
   * meanwhile. Completes with true when its answer was applied.
   */
  async load<T>(request: () => Promise<T>, apply: (answer: T) => void): Promise<boolean> {
    if (this.#disposed) return false;
    const current = this.#ticket('');
    const signal = this.#cancelFor('');
    this.loading = true;
    this.error = '';
    loadsInFlight += 1;
    try {
      const answer = await withLoadSignal(signal, request);
      if (!current()) return false;
      this.#failedLoad = null;
      apply(answer);
      return true;
    } catch (err) {
      if (current()) {
        this.error = errorText(err);
        this.#failedLoad = () => this.#loadQuietly(request, apply);
      }
      return false;
    } finally {
      if (current()) this.loading = false;
      loadFinished();
    }
  }

  /**
   * The failed main load again, without the spinner: its answer replaces the
   * failure's sentence; a new failure leaves the line as it is.
   */
  async #loadQuietly<T>(request: () => Promise<T>, apply: (answer: T) => void): Promise<boolean> {
    const current = this.#ticket('');
    const shown = this.error;
    try {
      const answer = await request();
      if (!current()) return false;
      this.#failedLoad = null;
      if (this.error === shown) this.error = '';
      apply(answer);
      return true;
    } catch {
      return false;
    }
  }

  /**
   * What to reload when the server answers again after being unreachable,
   * besides a failed main load (which is repeated instead of these). Only
   * for parts that hold nothing the user typed: a list's rows.
   */
  whenReconnected(reload: () => unknown): void {
    this.#reconnectReloads.push(reload);
  }

  /** The server answers again: see `reloadShownScreens`. */
  reconnected(): void {
    if (this.#disposed) return;
    if (this.#failedLoad) void this.#failedLoad();
    else this.#reconnectReloads.forEach((reload) => void reload());
  }

  /**
   * Reloads one part of the screen (photos, comments, a lead's history) without
   * the spinner. The newest reload of the same part wins. A failure goes to the
   * error line, or is dropped when `quiet` (the part keeps what it had).
   */
  async refresh<T>(part: string, request: () => Promise<T>, apply: (answer: T) => void, quiet = false): Promise<boolean> {
    if (this.#disposed) return false;
    const current = this.#ticket(part);
    const signal = this.#cancelFor(part);
    try {
      const answer = await withLoadSignal(signal, request);
      if (!current()) return false;
      apply(answer);
      return true;
    } catch (err) {
      if (!quiet && current()) this.error = errorText(err);
      return false;
    }
  }

  /** An auxiliary request whose failure is ignored: undefined when it failed or the screen went away. */
  async quietly<T>(request: () => Promise<T>): Promise<T | undefined> {
    if (this.#disposed) return undefined;
    const cancel = new AbortController();
    this.#quiet.add(cancel);
    try {
      const answer = await withLoadSignal(cancel.signal, request);
      return this.#disposed ? undefined : answer;
    } catch {
      return undefined;
    } finally {
      this.#quiet.delete(cancel);
    }
  }

  /**
   * Runs a save or another change and puts a failure in the error line.
   * Completes with true when the operation succeeded and the screen is still there.
   */
  async act(operation: () => Promise<unknown>, options: ActOptions | string = {}): Promise<boolean> {
    return (await this.#run(operation, options)).done;
  }

  /**
   * `act` for an operation whose answer the caller goes on with (a created
   * record, the files a dialog chose): the answer, or undefined after a
   * failure or once the screen went away. The answer itself is never undefined
   * (the host gives null for an empty one).
   */
  async actFor<T>(operation: () => Promise<T>, options: ActOptions | string = {}): Promise<T | undefined> {
    const run = await this.#run(operation, options);
    return run.done ? run.answer : undefined;
  }

  async #run<T>(
    operation: () => Promise<T>,
    options: ActOptions | string,
  ): Promise<{ done: true; answer: T } | { done: false }> {
    const { prefix = '', success, clearError = true } = typeof options === 'string' ? { prefix: options } : options;
    if (clearError) this.error = '';
    try {
      const answer = await operation();
      if (this.#disposed) return { done: false };
      if (success !== undefined) this.success = success;
      return { done: true, answer };
    } catch (err) {
      this.fail(err, prefix);
      return { done: false };
    }
  }

  /** Shows a failure in the error line (nothing once the screen went away). */
  fail(err: unknown, prefix = ''): void {
    if (!this.#disposed) this.error = prefix + errorText(err);
  }

  /**
   * Drops the answer of every refresh of `part` begun so far: a newer load
   * of the same rows (another filter, another page) supersedes them.
   */
  supersede(part: string): void {
    this.#ticket(part);
    this.#cancels.get(part)?.abort();
  }

  /** Call when the screen is destroyed; later answers are dropped and loads in flight cancelled. */
  dispose(): void {
    this.#disposed = true;
    liveScreens.delete(this);
    for (const cancel of [...this.#cancels.values(), ...this.#quiet]) cancel.abort();
    this.#cancels.clear();
    this.#quiet.clear();
  }

  /** The signal of a new load of `part`; the older load of it is cancelled. */
  #cancelFor(part: string): AbortSignal {
    this.#cancels.get(part)?.abort();
    const cancel = new AbortController();
    this.#cancels.set(part, cancel);
    return cancel.signal;
  }

  #ticket(part: string): () => boolean {
    const ticket = (this.#tickets.get(part) ?? 0) + 1;
    this.#tickets.set(part, ticket);
    return () => ticket === this.#tickets.get(part) && !this.#disposed;
  }
}

/** A ScreenState tied to the calling component: disposed when it is destroyed. */
export function screenState(): ScreenState {
  const state = new ScreenState();
  onDestroy(() => state.dispose());
  return state;
}
