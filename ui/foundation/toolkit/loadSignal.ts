// The cancellation of the screen load being started, for the GETs it sends.
// A screen's load hands its request no arguments; the request's first GET,
// made before its first await, picks the signal up here. Writes never do: a
// save the user asked for completes even when the screen goes away.

let current: AbortSignal | undefined;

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

/** The signal of the screen load being started, if any. */
export function loadSignal(): AbortSignal | undefined {
  return current;
}
