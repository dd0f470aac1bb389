import { describe, expect, it } from 'vitest';
import { clearSent, clearSentFile } from './draft';

describe('clearing what was sent', () => {
  it.each([
    ['unchanged draft', 'Позвонить', 'Позвонить', ''],
    ['typed on meanwhile', 'Позвонить завтра', 'Позвонить', 'Позвонить завтра'],
    ['emptied meanwhile', '', 'Позвонить', ''],
  ])('%s', (_name, current, sent, left) => {
    expect(clearSent(current, sent)).toBe(left);
  });
  it.each([
    ['the file sent', '/tmp/a.pdf', '/tmp/a.pdf', null],
    ['another file chosen meanwhile', '/tmp/b.pdf', '/tmp/a.pdf', '/tmp/b.pdf'],
    ['a file chosen after a text-only send', '/tmp/b.pdf', null, '/tmp/b.pdf'],
  ])('%s', (_name, current, sent, left) => {
    expect(clearSentFile(current, sent)).toBe(left);
  });
});
