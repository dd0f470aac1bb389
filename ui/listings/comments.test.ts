import { describe, expect, it } from 'vitest';
import { canSendComment, initials } from './comments';

describe('initials', () => {
  it.each([
    ['Иван Петров', 'ИП'],
    ['иван петрович сидоров', 'ИП'],
    ['Анна', 'А'],
    ['', '—'],
    [null, '—'],
  ])('%j → %s', (name, expected) => {
    expect(initials(name)).toBe(expected);
  });
});

describe('sending a comment', () => {
  it.each([
    ['text only', 'Позвонить', null, true],
    ['file only', '', '/home/a/plan.pdf', true],
    ['blank text, no file', ' \n\t ', null, false],
    ['nothing', '', null, false],
  ])('%s', (_name, text, file, sendable) => {
    expect(canSendComment(text, file)).toBe(sendable);
  });
});
