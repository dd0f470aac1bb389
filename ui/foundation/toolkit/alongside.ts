/**
 * A load's request that is sent at once and answers only when `other` has
 * arrived as well: two requests in one round trip where the second names
 * things in the first's answer (the member list beside a page of rows).
 */
export function alongside<T>(request: () => Promise<T>, other: Promise<unknown>): () => Promise<T> {
  return async () => (await Promise.all([request(), other]))[0];
}
