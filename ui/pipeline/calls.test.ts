import { describe, expect, it } from 'vitest';
import { labelOf } from '../foundation';
import { CALL_DIRECTIONS, callsPath, formatDuration } from './calls';

describe('call durations', () => {
  it.each([
    [75, '1:15'],
    [5, '0:05'],
    [0, '0:00'],
    [59, '0:59'],
    [60, '1:00'],
    [3600, '60:00'],
    [3725, '62:05'],
    [75.9, '1:15'],
    [null, '—'],
    [undefined, '—'],
  ])('%s s → %s', (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });
});

describe('call directions', () => {
  it.each([
    ['In', 'Входящий'],
    ['Inbound', 'Входящий'],
    ['Out', 'Исходящий'],
    ['Outbound', 'Исходящий'],
    ['Transfer', 'Transfer'],
    ['', '—'],
  ])('%s → %s', (code, label) => {
    expect(labelOf(CALL_DIRECTIONS, code)).toBe(label);
  });
});

describe('calls path', () => {
  it.each([
    [1, '/api/v1/calls?page=1&pageSize=20'],
    [3, '/api/v1/calls?page=3&pageSize=20'],
  ])('page %s', (page, path) => {
    expect(callsPath(page)).toBe(path);
  });
});
