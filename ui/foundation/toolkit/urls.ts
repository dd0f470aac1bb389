/**
 * A server-given address for an `href` or `src` (photos, attachments, avatars),
 * or for the system opener: only absolute http(s) addresses pass; anything
 * else (javascript:, file:, data:, a relative path) gives null.
 */
export function httpUrl(address: string | null | undefined): string | null {
  if (!address) return null;
  try {
    const url = new URL(address);
    return url.protocol === 'http:' || url.protocol === 'https:' ? address : null;
  } catch {
    return null;
  }
}
