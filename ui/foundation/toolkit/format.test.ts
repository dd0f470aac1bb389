import { describe, expect, it } from 'vitest';
import {
  formatBytes,
  formatDate,
  formatDateTime,
  formatMoney,
  formatNumber,
  formatPhone,
  labelOf,
  orDash,
  roleLabel,
  statusTone,
} from './format';
import { DEAL_STATUSES, LEAD_STATUSES, OBJECT_TYPES, TASK_STATUSES } from './labels';

const NBSP = '\u00A0';

describe('labelOf', () => {
  it.each([
    [LEAD_STATUSES, 'Spam', 'Спам'],
    [OBJECT_TYPES, 'HousePartial', 'Часть дома'],
    [TASK_STATUSES, 'Canceled', 'Отменена'],
    [DEAL_STATUSES, 'Cancelled', 'Отменена'],
    [TASK_STATUSES, 'Cancelled', 'Cancelled'],
    [LEAD_STATUSES, 'Unknown', 'Unknown'],
    [LEAD_STATUSES, 'constructor', 'constructor'],
    [LEAD_STATUSES, '', '—'],
    [LEAD_STATUSES, null, '—'],
    [LEAD_STATUSES, undefined, '—'],
  ])('%#: %s gives %s', (table, code, label) => {
    expect(labelOf(table, code)).toBe(label);
  });
});

describe('roleLabel', () => {
  it.each([
    ['manager', undefined, 'Риелтор'],
    ['office_head', 'Свой текст', 'Руководитель отдела'],
    ['senior_agent', 'Старший агент', 'Старший агент'],
    ['senior_agent', '', 'senior_agent'],
    ['senior_agent', undefined, 'senior_agent'],
    ['', 'Старший агент', 'Старший агент'],
    ['', '', '—'],
    [null, null, '—'],
    ['toString', undefined, 'toString'],
  ])('%s with fallback %s gives %s', (code, fallback, label) => {
    expect(roleLabel(code, fallback)).toBe(label);
  });
});

describe('statusTone', () => {
  it.each([
    ['ok', ['Active', 'Won', 'Done', 'Completed', 'Succeeded']],
    ['warn', ['OnModeration', 'InProgress', 'Scheduled', 'Reserved', 'Postponed', 'Pending']],
    ['bad', ['Lost', 'Spam', 'Canceled', 'Cancelled', 'Archived', 'Suspended']],
    ['muted', ['Draft', 'New', 'Open', 'Trialing', 'Sold', 'Rented', 'Whatever', 'hasOwnProperty', '', null]],
  ])('%s for %j', (tone, codes) => {
    for (const code of codes) expect(statusTone(code), String(code)).toBe(tone);
  });
});

describe('formatMoney and formatNumber', () => {
  it.each([
    [null, '—', '—'],
    [undefined, '—', '—'],
    [0, '0 ₽', '0'],
    [950, '950 ₽', '950'],
    [1000, `1${NBSP}000 ₽`, `1${NBSP}000`],
    [12500000, `12${NBSP}500${NBSP}000 ₽`, `12${NBSP}500${NBSP}000`],
    [1234.5678, `1${NBSP}234,568 ₽`, `1${NBSP}234,568`],
    [-42.5, '-42,5 ₽', '-42,5'],
  ])('%s', (value, money, number) => {
    expect(formatMoney(value)).toBe(money);
    expect(formatNumber(value)).toBe(number);
  });

  it('separates the rouble sign with a plain space', () => {
    expect(formatMoney(5)).toBe('5\u0020\u20BD');
  });
});

// The test script fixes TZ to Europe/Moscow (UTC+3, no daylight saving).
describe('formatDate and formatDateTime', () => {
  it.each([
    ['2024-03-05T09:07:00Z', '05.03.2024', '05.03.2024, 12:07'],
    ['2024-12-31T22:30:00Z', '01.01.2025', '01.01.2025, 01:30'],
    ['2024-03-05T23:59:00+03:00', '05.03.2024', '05.03.2024, 23:59'],
    ['2024-07-01T00:00:00.000Z', '01.07.2024', '01.07.2024, 03:00'],
    ['2024-03-05', '05.03.2024', '05.03.2024, 00:00'],
    ['', '—', '—'],
    [null, '—', '—'],
    [undefined, '—', '—'],
    ['вчера', '—', '—'],
    ['2024-13-45T00:00:00Z', '—', '—'],
  ])('%s', (text, date, dateTime) => {
    expect(formatDate(text)).toBe(date);
    expect(formatDateTime(text)).toBe(dateTime);
  });
});

describe('formatPhone', () => {
  it.each([
    ['8 999 123 45 67', '+7 (999) 123-45-67'],
    ['89991234567', '+7 (999) 123-45-67'],
    ['+7 999 123 45 67', '+7 (999) 123-45-67'],
    ['+7 (999) 123-45-67', '+7 (999) 123-45-67'],
    ['7-999-123-45-67', '+7 (999) 123-45-67'],
    ['999 123 45 67', '+7 (999) 123-45-67'],
    ['9991234567', '+7 (999) 123-45-67'],
    ['9', '+7 (9'],
    ['99', '+7 (99'],
    ['999', '+7 (999)'],
    ['9991', '+7 (999) 1'],
    ['999123', '+7 (999) 123'],
    ['9991234', '+7 (999) 123-4'],
    ['99912345', '+7 (999) 123-45'],
    ['999123456', '+7 (999) 123-45-6'],
    ['7', ''],
    ['8', ''],
    ['+7 (', ''],
    ['', ''],
    [null, ''],
    [undefined, ''],
    ['телефон', ''],
    ['89991234567999', '+7 (999) 123-45-67'],
    ['49991234567', '+7 (499) 912-34-56'],
    ['+7 (999) 123-45-678', '+7 (999) 123-45-67'],
  ])('%j gives %j', (input, phone) => {
    expect(formatPhone(input)).toBe(phone);
  });
});

describe('orDash', () => {
  it.each([
    ['Химки', 'Химки'],
    ['', '—'],
    [null, '—'],
    [undefined, '—'],
  ])('%j shows as %j', (text, shown) => {
    expect(orDash(text)).toBe(shown);
  });
});

describe('formatBytes', () => {
  it.each([
    [0, '0 Б'],
    [512, '512 Б'],
    [1023, '1023 Б'],
    [1024, '1,0 КБ'],
    [1536, '1,5 КБ'],
    [3 * 1024 * 1024, '3,0 МБ'],
    [5.25 * 1024 * 1024 * 1024, '5,3 ГБ'],
    [-5, '0 Б'],
  ])('%d bytes is %j', (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});
