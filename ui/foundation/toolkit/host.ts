// The one place that talks to the host. Arguments leave as JSON text and the
// answer comes back as JSON text, so object member order survives the crossing
// (the host reads request bodies in the order the page built them).

export type HostArgs = Record<string, unknown>;

/** Text the user reads for any failure: the host's sentence, unchanged. */
export function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

const NO_HOST = 'Нет связи с приложением';

/**
 * Calls a host command with named arguments. Completes with the command's
 * JSON result, or fails with an Error whose message is the host's sentence.
 */
export async function invoke<T = unknown>(cmd: string, args: HostArgs = {}): Promise<T> {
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
