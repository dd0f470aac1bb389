import { describe, expect, it } from 'vitest';
import { readNumberText, toNumberOrNull } from './numbers';

describe('number conversion', () => {
  it.each([
    [null, null],
    [undefined, null],
    ['', null],
    ['  ', null],
    ['abc', null],
    [0, 0],
    ['0', 0],
    ['12.5', 12.5],
    [-3, -3],
  ])('%j → %j', (input, expected) => {
    expect(toNumberOrNull(input)).toBe(expected);
  });
});

describe('number field text', () => {
  it.each([
    ['', { kind: 'empty' }],
    ['   ', { kind: 'empty' }],
    ['12', { kind: 'number', value: 12 }],
    ['12,5', { kind: 'number', value: 12.5 }],
    ['12.5', { kind: 'number', value: 12.5 }],
    ['12,', { kind: 'number', value: 12 }],
    [',5', { kind: 'number', value: 0.5 }],
    ['-3', { kind: 'number', value: -3 }],
    ['1 200 000', { kind: 'number', value: 1200000 }],
    ['1\u00a0200', { kind: 'number', value: 1200 }],
    ['0', { kind: 'number', value: 0 }],
    ['12,5,1', { kind: 'invalid' }],
    ['12а', { kind: 'invalid' }],
    ['1e5', { kind: 'invalid' }],
    ['-', { kind: 'invalid' }],
  ])('%j', (text, meaning) => {
    expect(readNumberText(text)).toEqual(meaning);
  });
});
