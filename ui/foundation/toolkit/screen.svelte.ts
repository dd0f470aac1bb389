import { onDestroy } from 'svelte';
import { errorText } from './host';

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

/**
 * The state every screen shares: loading flag, error line and success line,
 * and the two ways a screen talks to the server.
 *
 * Loads may overlap (a quick click through the pager); only the newest load's
 * answer is applied, so a slow older page can never overwrite a newer one.
 * After `dispose` (the screen went away) no answer has any effect.
 */
export class ScreenState {
  loading = $state(true);
  error = $state('');
  success = $state('');

  #latestLoad = 0;
  #disposed = false;

  /** Runs a load; `apply` receives its answer unless a newer load began meanwhile. */
  async load<T>(request: () => Promise<T>, apply: (answer: T) => void): Promise<void> {
    const ticket = ++this.#latestLoad;
    const current = () => ticket === this.#latestLoad && !this.#disposed;
    this.loading = true;
    this.error = '';
    loadsInFlight += 1;
    try {
      const answer = await request();
      if (current()) apply(answer);
    } catch (err) {
      if (current()) this.error = errorText(err);
    } finally {
      if (current()) this.loading = false;
      loadFinished();
    }
  }

  /**
   * Runs a save or another change: clears the error line first and puts a
   * failure there. Completes with true when the operation succeeded.
   */
  async act(operation: () => Promise<unknown>, failurePrefix = ''): Promise<boolean> {
    this.error = '';
    try {
      await operation();
      return !this.#disposed;
    } catch (err) {
      if (!this.#disposed) this.error = failurePrefix + errorText(err);
      return false;
    }
  }

  /** Call when the screen is destroyed; later answers are dropped. */
  dispose(): void {
    this.#disposed = true;
  }
}

/** A ScreenState tied to the calling component: disposed when it is destroyed. */
export function screenState(): ScreenState {
  const state = new ScreenState();
  onDestroy(() => state.dispose());
  return state;
}
