/**
 * What a text draft holds after the text `sent` went out: the user may have
 * typed on while the request ran, so only an unchanged draft is emptied.
 */
export function clearSent(current: string, sent: string): string {
  return current === sent ? '' : current;
}

/** The same for a chosen file: it is dropped only if it is still the one sent. */
export function clearSentFile(current: string | null, sent: string | null): string | null {
  return current === sent ? null : current;
}
