// Which cancellation a GET joins when its caller names none. Writes never
// join one: a save the user asked for completes even when its screen goes.
//
// - The screen load being started: a screen's load hands its request no
//   arguments; the request's first GET, made before its first await, picks
//   the load's signal up here, so a newer load of the same part cancels it.
// - Otherwise the screen shown: a lookup sent from onMount, a later step of
//   a load after an await, a card's side request. Leaving the screen cancels
//   them all, whichever way they were sent.

let current: AbortSignal | undefined;
let shown: AbortController | undefined;

/** Runs `request` with `signal` as the signal of the GETs it sends at once. */
export function withLoadSignal<T>(signal: AbortSignal, request: () => Promise<T>): Promise<T> {
  const outer = current;
  current = signal;
  try {
    return request();
  } finally {
    current = outer;
  }
}

/**
 * The lifetime of a screen the frame begins to show; call the function it
 * gives when the screen goes. The newest screen is the one shown: the frame
 * creates the next screen before it destroys the one left.
 */
export function beginScreenLifetime(): () => void {
  const life = new AbortController();
  shown = life;
  return () => {
    life.abort();
    if (shown === life) shown = undefined;
  };
}

/** The signal a GET sent now is cancelled by, if any. */
export function loadSignal(): AbortSignal | undefined {
  return current ?? shown?.signal;
}
