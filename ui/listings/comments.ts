// Comments of an object: the author's initials and whether the draft can be sent.

/** First characters of the first two space-separated parts of the name, upper-cased. */
export function initials(userName: string | null | undefined): string {
  const name = userName ? userName : '—';
  return name
    .split(' ')
    .map((part) => Array.from(part)[0] ?? '')
    .slice(0, 2)
    .join('')
    .toUpperCase();
}

/** A draft goes out when it has some non-blank text or an attached file. */
export function canSendComment(text: string, attachmentPath: string | null): boolean {
  return text.trim() !== '' || attachmentPath !== null;
}
