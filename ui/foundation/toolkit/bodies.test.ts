import { describe, expect, it } from 'vitest';
import { textOrNull } from './bodies';

describe('textOrNull', () => {
  it.each([
    ['', null],
    [null, null],
    [undefined, null],
    ['Иван', 'Иван'],
    // Sent as typed: only an empty field becomes null.
    [' ', ' '],
  ])('%j is sent as %j', (typed, sent) => {
    expect(textOrNull(typed)).toBe(sent);
  });
});
