// Value formatters. Every one returns text; "—" marks a missing value.

import { ROLE_NAMES, type LabelTable } from './labels';

export const NONE = '\u2014';

export type Tone = 'ok' | 'muted' | 'warn' | 'bad';

function has(table: LabelTable, code: string): boolean {
  return Object.prototype.hasOwnProperty.call(table, code);
}

/** A shown text, or "—" when there is none. */
export function orDash(text: string | null | undefined): string {
  return text ? text : NONE;
}

/** The table's label for a code; the code itself when the table lacks it. */
export function labelOf(table: LabelTable, code: string | null | undefined): string {
  if (!code) return NONE;
  return has(table, code) ? (table[code] as string) : code;
}

/** A system role's name, else the role's own name (fallback), else its code. */
export function roleLabel(code: string | null | undefined, fallback?: string | null): string {
  if (code && has(ROLE_NAMES, code)) return ROLE_NAMES[code as keyof typeof ROLE_NAMES];
  return fallback || code || NONE;
}

const TONES: Readonly<Record<string, Tone>> = {
  Active: 'ok',
  Won: 'ok',
  Done: 'ok',
  Completed: 'ok',
  Succeeded: 'ok',
  OnModeration: 'warn',
  InProgress: 'warn',
  Scheduled: 'warn',
  Reserved: 'warn',
  Postponed: 'warn',
  Pending: 'warn',
  Lost: 'bad',
  Spam: 'bad',
  Canceled: 'bad',
  Cancelled: 'bad',
  Archived: 'bad',
  Suspended: 'bad',
};

/** Badge tone of any status code; codes not listed are muted. */
export function statusTone(code: string | null | undefined): Tone {
  return code && Object.prototype.hasOwnProperty.call(TONES, code) ? (TONES[code] as Tone) : 'muted';
}

const numberFormat = new Intl.NumberFormat('ru-RU');

export function formatNumber(value: number | null | undefined): string {
  return value == null ? NONE : numberFormat.format(value);
}

/** A size in bytes for people: "512 Б", "1,5 КБ", "12,3 МБ". */
export function formatBytes(bytes: number): string {
  const units = ['Б', 'КБ', 'МБ', 'ГБ'];
  let value = Math.max(0, bytes);
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const text = unit === 0 ? String(Math.round(value)) : value.toFixed(1).replace('.', ',');
  return `${text} ${units[unit]}`;
}

export function formatMoney(value: number | null | undefined): string {
  return value == null ? NONE : `${numberFormat.format(value)} \u20BD`;
}

function parseDate(text: string | null | undefined): Date | null {
  if (!text) return null;
  // A bare calendar date means that day wherever the computer is, not UTC midnight.
  const day = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  const date = day ? new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3])) : new Date(text);
  return Number.isNaN(date.getTime()) ? null : date;
}

function dateText(date: Date): string {
  return date.toLocaleDateString('ru-RU', { day: '2-digit', month: '2-digit', year: 'numeric' });
}

/** dd.mm.yyyy in the computer's time zone. */
export function formatDate(text: string | null | undefined): string {
  const date = parseDate(text);
  return date ? dateText(date) : NONE;
}

/** dd.mm.yyyy, hh:mm (24-hour clock) in the computer's time zone. */
export function formatDateTime(text: string | null | undefined): string {
  const date = parseDate(text);
  if (!date) return NONE;
  const time = date.toLocaleTimeString('ru-RU', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });
  return `${dateText(date)}, ${time}`;
}

/** The Russian phone form "+7 (999) 123-45-67" of whatever digits the text holds. */
export function formatPhone(text: string | null | undefined): string {
  let digits = (text ?? '').replace(/\D/g, '');
  if (digits.startsWith('8')) digits = `7${digits.slice(1)}`;
  if (digits.startsWith('7')) digits = digits.slice(1);
  digits = digits.slice(0, 10);
  if (digits.length === 0) return '';
  let out = `+7 (${digits.slice(0, 3)}`;
  if (digits.length >= 3) out += ')';
  if (digits.length > 3) out += ` ${digits.slice(3, 6)}`;
  if (digits.length > 6) out += `-${digits.slice(6, 8)}`;
  if (digits.length > 8) out += `-${digits.slice(8, 10)}`;
  return out;
}
