import { describe, expect, it } from 'vitest';
import { isTyping, shortcutFor, type KeyLike } from './shortcuts';

const press = (key: string, code: string, mods: Partial<KeyLike> = {}): KeyLike => ({
  key,
  code,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...mods,
});
const ctrl = { ctrlKey: true };

describe('shortcutFor', () => {
  it.each([
    ['Ctrl+1', press('1', 'Digit1', ctrl), false, { kind: 'section', index: 0 }],
    ['Ctrl+9', press('9', 'Digit9', ctrl), false, { kind: 'section', index: 8 }],
    ['Ctrl+1 in a text field', press('1', 'Digit1', ctrl), true, { kind: 'section', index: 0 }],
    ['Ctrl+R in a Russian layout', press('к', 'KeyR', ctrl), true, { kind: 'reload' }],
    ['F5', press('F5', 'F5'), false, { kind: 'reload' }],
    ['Ctrl+N', press('n', 'KeyN', ctrl), true, { kind: 'create' }],
    ['Ctrl+F', press('а', 'KeyF', ctrl), false, { kind: 'search' }],
    ['Alt+Left', press('ArrowLeft', 'ArrowLeft', { altKey: true }), true, { kind: 'back' }],
    ['Alt+Right', press('ArrowRight', 'ArrowRight', { altKey: true }), false, { kind: 'forward' }],
    ['Ctrl+Q', press('й', 'KeyQ', ctrl), true, { kind: 'quit' }],
    ['Ctrl+/', press('/', 'Slash', ctrl), false, { kind: 'help' }],
    ['F1', press('F1', 'F1'), false, { kind: 'help' }],
    ['Ctrl+/ without a key code', press('/', '', ctrl), false, { kind: 'help' }],
    ['F5 in a text field', press('F5', 'F5'), true, null],
    ['F1 in a text field', press('F1', 'F1'), true, null],
    ['Ctrl+0', press('0', 'Digit0', ctrl), false, null],
    ['Ctrl+Shift+R', press('R', 'KeyR', { ctrlKey: true, shiftKey: true }), false, null],
    ['Ctrl+Alt+Left', press('ArrowLeft', 'ArrowLeft', { ctrlKey: true, altKey: true }), false, null],
    ['Ctrl+C', press('c', 'KeyC', ctrl), true, null],
    ['a plain letter', press('r', 'KeyR'), false, null],
    ['Left alone', press('ArrowLeft', 'ArrowLeft'), false, null],
  ])('%s', (_name, event, typing, action) => {
    expect(shortcutFor(event, typing)).toEqual(action);
  });
});

describe('isTyping', () => {
  it.each([
    ['<input type="text">', true],
    ['<input>', true],
    ['<input type="search">', true],
    ['<textarea></textarea>', true],
    ['<select></select>', true],
    ['<input type="checkbox">', false],
    ['<button>x</button>', false],
    ['<div>x</div>', false],
  ])('%s', (html, typing) => {
    const host = document.createElement('div');
    host.innerHTML = html;
    expect(isTyping(host.firstElementChild)).toBe(typing);
  });
});
