// Number fields: an empty input is null, never 0 and never "".

/** The one conversion every number goes through before it is sent. */
export function toNumberOrNull(value: unknown): number | null {
  if (value === null || value === undefined) return null;
  if (typeof value === 'string' && value.trim() === '') return null;
  const n = typeof value === 'number' ? value : Number(value);
  // NaN or Infinity would leave as null in JSON anyway; say so explicitly.
  return Number.isFinite(n) ? n : null;
}

/** Value of a number input's text: null while empty or not a number. */
export function numberFromInputText(text: string): number | null {
  return toNumberOrNull(text);
}
