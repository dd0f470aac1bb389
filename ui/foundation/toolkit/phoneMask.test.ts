import { afterEach, describe, expect, it } from 'vitest';
import userEvent from '@testing-library/user-event';
import { maskEdit, phoneMask } from './phoneMask';

function attach(initial = '', placeholder = '') {
  const input = document.createElement('input');
  input.value = initial;
  if (placeholder) input.placeholder = placeholder;
  document.body.append(input);
  // What a form's bound state would see: the value at every input event.
  const seen: string[] = [];
  input.addEventListener('input', () => seen.push(input.value));
  const mask = phoneMask(input);
  return { input, seen, detach: () => mask?.destroy?.() };
}

function type(input: HTMLInputElement, text: string): void {
  input.value = text;
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

afterEach(() => document.body.replaceChildren());

describe('phoneMask', () => {
  it('prepares the field on attaching', () => {
    const { input } = attach('89991234567');
    expect(input.getAttribute('inputmode')).toBe('tel');
    expect(input.placeholder).toBe('+7 (999) 123-45-67');
    expect(input.value).toBe('+7 (999) 123-45-67');
    expect(attach('', 'Рабочий').input.placeholder).toBe('Рабочий');
  });

  it.each([
    ['8 999 123 45 67', '+7 (999) 123-45-67'],
    ['+7 999 123 45 67', '+7 (999) 123-45-67'],
    ['999 123 45 67', '+7 (999) 123-45-67'],
    ['9', '+7 (9'],
    ['999', '+7 (999)'],
    ['9991', '+7 (999) 1'],
    ['7', ''],
    ['8', ''],
    ['+7 (', ''],
  ])('typing or pasting %j leaves %j in the field and in the form state', (text, phone) => {
    const { input, seen } = attach();
    type(input, text);
    expect(input.value).toBe(phone);
    expect(seen.at(-1)).toBe(phone);
  });

  it('announces a change once and leaves already formatted text alone', () => {
    const { input, seen } = attach();
    type(input, '9991234567');
    // The typed text, then the one event of the mask with the formatted text.
    expect(seen).toEqual(['9991234567', '+7 (999) 123-45-67']);
    seen.length = 0;
    type(input, '+7 (999) 123-45-6');
    expect(seen).toEqual(['+7 (999) 123-45-6']);
  });

  it('formats a value the screen sets after attaching, and tells the form state', async () => {
    const { input, seen } = attach();
    input.value = '89991234567';
    await Promise.resolve();
    expect(input.value).toBe('+7 (999) 123-45-67');
    expect(seen).toEqual(['+7 (999) 123-45-67']);
    input.value = '+7 (999) 000-11-22';
    await Promise.resolve();
    expect(seen).toHaveLength(1);
  });

  it('stops formatting once detached', () => {
    const { input, detach } = attach();
    detach();
    type(input, '89991234567');
    expect(input.value).toBe('89991234567');
  });
});

describe('editing a formatted phone', () => {
  it.each([
    // previous text, text after the edit, caret after the edit, kind of edit → text, caret
    ['Backspace over ")" deletes the digit before it', '+7 (999)', '+7 (999', 7, 'deleteContentBackward', '+7 (99', 6],
    ['Backspace over "-" deletes the digit before it', '+7 (999) 123-4', '+7 (999) 1234', 12, 'deleteContentBackward', '+7 (999) 124', 11],
    ['Delete over " " deletes the digit after it', '+7 (999) 123', '+7 (999)123', 8, 'deleteContentForward', '+7 (999) 23', 7],
    ['deleting back to the prefix empties the field', '+7 (9', '+7 (', 4, 'deleteContentBackward', '', 0],
    ['a digit typed in the middle keeps the caret behind it', '+7 (999) 123-45', '+7 (9989) 123-45', 7, 'insertText', '+7 (998) 912-34-5', 7],
    ['a digit deleted in the middle keeps the caret there', '+7 (999) 123-45', '+7 (999) 13-45', 10, 'deleteContentBackward', '+7 (999) 134-5', 10],
    ['typing at the end keeps the caret at the end', '+7 (999) 12', '+7 (999) 123', 12, 'insertText', '+7 (999) 123', 12],
    ['the caret after the third digit stays before ")"', '+7 (99', '+7 (999', 7, 'insertText', '+7 (999)', 7],
  ])('%s', (_name, previous, raw, caret, inputType, text, at) => {
    expect(maskEdit(previous, raw, caret, inputType)).toEqual({ text, caret: at });
  });

  it('can be erased with Backspace alone, keeping the form state in step', async () => {
    const user = userEvent.setup();
    const { input, seen } = attach();
    await user.type(input, '9991234567');
    expect(input.value).toBe('+7 (999) 123-45-67');
    await user.type(input, '{Backspace}'.repeat(10));
    expect(input.value).toBe('');
    expect(seen.at(-1)).toBe('');
  });

  it('keeps the caret where a digit was typed in the middle', async () => {
    const user = userEvent.setup();
    const { input } = attach('9991234567');
    input.focus();
    input.setSelectionRange(9, 9); // before "123"
    await user.keyboard('0');
    expect(input.value).toBe('+7 (999) 012-34-56');
    expect(input.selectionStart).toBe(10);
  });
});
