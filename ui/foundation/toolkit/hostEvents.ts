// Events the host sends to the page on its own (progress of a transfer, a
// link opened from outside, the network coming back), beside the answers to
// the page's calls. Each arrives as a "velmar-host" DOM event on window.

export const HOST_EVENT = 'velmar-host';

export interface HostEvent {
  kind: string;
  detail: unknown;
}

function isHostEvent(value: unknown): value is HostEvent {
  return typeof value === 'object' && value !== null && typeof (value as HostEvent).kind === 'string';
}

/** Calls handler with the detail of every host event of this kind; returns the unsubscribe. */
export function onHostEvent<T = unknown>(kind: string, handler: (detail: T) => void): () => void {
  const listener = (event: Event) => {
    const sent = (event as CustomEvent<unknown>).detail;
    if (isHostEvent(sent) && sent.kind === kind) handler(sent.detail as T);
  };
  window.addEventListener(HOST_EVENT, listener);
  return () => window.removeEventListener(HOST_EVENT, listener);
}
