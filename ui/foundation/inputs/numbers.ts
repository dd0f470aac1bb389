// Number fields: an empty input is null, never 0 and never "".

/** The one conversion every number goes through before it is sent. */
export function toNumberOrNull(value: unknown): number | null {
  if (value === null || value === undefined) return null;
  if (typeof value === 'string' && value.trim() === '') return null;
  const n = typeof value === 'number' ? value : Number(value);
  // NaN or Infinity would leave as null in JSON anyway; say so explicitly.
  return Number.isFinite(n) ? n : null;
}

export type NumberText = { kind: 'empty' } | { kind: 'number'; value: number } | { kind: 'invalid' };

/**
 * What a number field's text means. People here write a decimal comma ("12,5")
 * and group thousands with spaces ("1 200 000"); both are read as the number.
 */
export function readNumberText(text: string): NumberText {
  const compact = text.replace(/[\s\u00a0\u202f]/g, '');
  if (compact === '') return { kind: 'empty' };
  if (!/^[-+]?(\d+([.,]\d*)?|[.,]\d+)$/.test(compact)) return { kind: 'invalid' };
  const value = Number(compact.replace(',', '.'));
  return Number.isFinite(value) ? { kind: 'number', value } : { kind: 'invalid' };
}
