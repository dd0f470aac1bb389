/** A typed text as a request body sends it: the text as typed, or null when nothing was typed. */
export function textOrNull(text: string | null | undefined): string | null {
  return text ? text : null;
}
