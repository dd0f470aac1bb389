// What the demo server logged, in the forms the tests compare.
import assert from 'node:assert/strict';
import type { DemoServer, LoggedRequest } from './demo-server.ts';

/** The requests logged since `since` that change something (everything but GET). */
export async function changesSince(server: DemoServer, since: number): Promise<LoggedRequest[]> {
  return (await server.log({ since })).filter((entry) => entry.method !== 'GET');
}

/** A logged request without its bookkeeping. */
export const request = ({ method, url, body, status }: LoggedRequest) => ({ method, url, body, status });

/** The same with the body as JSON text, so the order of its members counts in a comparison. */
export const requestAsText = ({ method, url, body, status }: LoggedRequest) => ({
  method,
  url,
  body: JSON.stringify(body),
  status,
});

/** Bodies compared as JSON text, so the order of the members counts too. */
export function assertBody(entry: LoggedRequest | undefined, expected: unknown): void {
  assert.ok(entry, 'the request was sent');
  assert.equal(JSON.stringify(entry.body), JSON.stringify(expected));
}

/**
 * The request logged since `since` with this method and URL once the server
 * has answered it (the status is logged before the answer leaves), else null.
 */
export async function answeredSince(
  server: DemoServer,
  since: number,
  method: string,
  url: string | RegExp,
): Promise<LoggedRequest | null> {
  const matches = (entry: LoggedRequest) => (typeof url === 'string' ? entry.url === url : url.test(entry.url));
  return (await server.log({ since })).find((entry) => entry.method === method && matches(entry) && entry.status !== null) ?? null;
}
