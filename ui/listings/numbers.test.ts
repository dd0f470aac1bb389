import { describe, expect, it } from 'vitest';
import { toNumberOrNull } from './numbers';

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
